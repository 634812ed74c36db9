#ifndef POSCTL_TRANSACTIONS_H
#define POSCTL_TRANSACTIONS_H

// The transactions that posctl offers: for each, the inputs it takes, the
// export it calls and the answer fields that export fills.

#include <stdexcept>
#include <string>
#include <utility>
#include <vector>

#include "tools/posctl/call_buffers.h"

namespace posctl {

enum class Input {
    ccno,
    expdate,
    cvc,
    amount,
    currency,
    authcode,
    hostlogkey,
    orderid,
    reqno,
    instnumber,
    multpoint,
    extpoint,
    koicode,
    extfield,
    vftcode,
    trancode
};

// How a transaction takes an input: the caller must give it, may leave it
// empty, or gets a default (a table value, a random reqno, a new order id).
enum class Need { required, optional, defaulted };

struct InputUse {
    Input input;
    Need need;
};

// The option of each input: its name (the parameter's), what it holds and
// the default that Need::defaulted gives.
struct InputOption {
    Input input;
    const char* name;
    const char* help;
    std::string TransactionInput::*member;
    const char* fallback;  // nullptr: drawn at random (reqno, orderid)
};
extern const std::vector<InputOption> kInputOptions;
const InputOption& OptionOf(Input input);

enum class Output {
    ApprovedCode,
    ResponseCode,
    ResponseText,
    authcode,
    hostlogkey,
    InstNumber,
    InstAmount,
    Point,
    PointTL,
    TPPoint,
    TPPointTL,
    extReply,
    messages,
    VFTAmount,
    VFTRate,
    VFTDayCount,
    CampMessageCount,
    CampRecords
};

// Whose input checks a transaction meets: the card and point driver's, or the
// KOI or VFT request's (they differ for the card number, the instalment
// count, the codes and the CVV2).
enum class Checks { card, vft, koi };

struct Transaction {
    const char* name;
    const char* alias;  // a second name, or nullptr
    const char* description;
    const char* fixedCode;  // trancode, pointtype or vftkind that the command sets, or nullptr
    bool referenced;        // names an earlier transaction by --hostlogkey or --orderid
    std::vector<InputUse> inputs;
    std::vector<std::pair<Input, Input>> conflicts;  // inputs that cannot be given together
    std::vector<Output> outputs;
    int (*run)(CallBuffers& call);  // calls the export, returns its result code
    const char* example;            // a command line for the help
    bool envelopeAllowed;           // a key list in --ownip selects the envelope (else plain only)
    bool authcodeWithHostlogkey;    // a reference by host log key needs --authcode too
    Checks checks;
};
extern const std::vector<Transaction> kTransactions;

// Thrown by a transaction's run when the loaded library lacks its export.
struct MissingExport : std::runtime_error {
    explicit MissingExport(const std::string& name)
        : std::runtime_error("the loaded poscomm library has no " + name) {}
};

// A random request number "001" to "999", and a new 24-character order id.
std::string RandomReqno();
std::string NewOrderId();

}  // namespace posctl

#endif
