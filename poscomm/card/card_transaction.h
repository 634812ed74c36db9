#ifndef POSCOMM_CARD_CARD_TRANSACTION_H
#define POSCOMM_CARD_CARD_TRANSACTION_H

// The record of one card or loyalty-point transaction: it checks the caller's
// texts for the transaction kind, lays out the request and reads the host's
// answer into the caller's buffers. It lives on the stack of one export call.

#include <cstddef>

#include "poscomm/util/failure.h"
#include "poscomm/util/wire_sizes.h"

namespace poscomm {

// The transaction kinds that the exports fix.
constexpr int kKindCardTransaction = 2;
constexpr int kKindCardReversal = 4;
constexpr int kKindPointTransaction = 6;
constexpr int kKindPointReversal = 7;

// Size of the request buffer the driver supplies; only its first
// kCipherFrameSize bytes travel, and the message must fit in them.
constexpr size_t kCardRequestBufferSize = kPacketCapacity;

// The caller's input texts, in the order of the driver's argument set. Every
// member may be null; a null text fails the rule that checks it, and a text
// that no rule checks is sent as the empty text. Nothing here is written
// but the reference of a reversal, which Validate trims in place.
struct CardTransactionInputs {
    const char* ownip = nullptr;  // not checked here (the driver does)
    const char* hostip = nullptr;
    const char* port = nullptr;
    const char* mid = nullptr;
    const char* tid = nullptr;
    const char* ccno = nullptr;
    const char* expdate = nullptr;
    const char* extField = nullptr;  // only the extended card export sends it
    const char* amount = nullptr;    // the caller's text itself, never cut
    const char* authcode = nullptr;
    const char* trancode = nullptr;  // kinds 6 and 7: the point code (pointtype)
    const char* cvc = nullptr;
    const char* instnumber = nullptr;
    const char* orderid = nullptr;
    const char* hostlogkey = nullptr;  // kinds 4 and 7: the reference to reverse
    char* referenceBuffer = nullptr;   // kinds 4 and 7: the caller's buffer behind
                                       // hostlogkey, where Validate trims the reference
    const char* reqno = nullptr;
    const char* multpoint = nullptr;
    const char* extpoint = nullptr;
    const char* CurrencyCode = nullptr;
    const char* koicode = nullptr;
    const char* versionText = nullptr;  // VersionText()
};

// The caller's output buffers that ParseAnswer fills, in the order of the
// driver's argument set; sizes (terminator included) are the exports' minimum
// sizes. A null pointer is never written: extReply and message1..message4 are
// optional for the caller, and the driver may pass null for any output that
// its export does not have. A message buffer is also left alone when its
// first byte is zero. Authcode and Hostlogkey are usually the caller's
// in/out authcode and hostlogkey buffers.
struct CardTransactionOutputs {
    char* ApprovedCode = nullptr;  // 2: "0" declined, "1" approved, "2" approved with a message
    char* ResponseText = nullptr;  // 101
    char* ResponseCode = nullptr;  // 5
    char* Authcode = nullptr;      // 7
    char* Hostlogkey = nullptr;    // 19
    char* InstNumber = nullptr;    // 3
    char* InstAmount = nullptr;    // 13
    char* extReply = nullptr;      // 11, optional
    char* message1 = nullptr;      // 121 each, optional
    char* message2 = nullptr;
    char* message3 = nullptr;
    char* message4 = nullptr;
    char* Point = nullptr;      // 10
    char* PointTL = nullptr;    // 13
    char* TPPoint = nullptr;    // 10
    char* TPPointTL = nullptr;  // 13
};

class CCardTransaction {
  public:
    explicit CCardTransaction(int kind);
    // Wipes the record's working copy of the reference.
    virtual ~CCardTransaction();

    CCardTransaction(const CCardTransaction&) = delete;
    CCardTransaction& operator=(const CCardTransaction&) = delete;

    // Checks every input the kind needs, in a fixed order; returns no
    // failure, or the failure of the first rule that fails (its code, 131-188).
    // Keeps, for kinds 4 and 7, a working copy of the reference with blanks
    // trimmed off both ends. The trim is also made in the caller's buffer
    // (referenceBuffer), where it stands even when the reference then fails
    // its rule; no other text of the caller's is changed. Run once, before
    // BuildRequest.
    [[nodiscard]] Failure Validate(const CardTransactionInputs& in);

    // Lays the request out at the start of buffer (capacity bytes, at least
    // kCardRequestBufferSize): STX, the fields of the kind, ETX and the LRC.
    // The whole buffer is zeroed first, so the cipher frame is the message
    // and zero bytes behind it. Returns the message length, LRC included, or
    // 0 when the message would not fit the 1056-byte frame or Validate did
    // not accept the inputs (the driver answers 401); on 0 the buffer is
    // left zeroed.
    int BuildRequest(const CardTransactionInputs& in, unsigned char* buffer, size_t capacity) const;

    // Reads the deciphered answer (its first `length` bytes; nothing outside
    // them is read, and a field that lies wholly or partly beyond them comes
    // out empty or shortened) into the caller's buffers. Uses in.reqno (the
    // echo check) and in.trancode (the point code). ApprovedCode is written
    // once, last. Returns 100, or 181 when a reversal or point answer
    // reporting success echoes another reqno (ApprovedCode then is empty).
    int ParseAnswer(const unsigned char* answer, size_t length, const CardTransactionInputs& in,
                    const CardTransactionOutputs& out) const;

    int GetKind() const { return kind; }
    bool IsReferenceOrderId() const { return referenceIsOrderId; }
    bool IsCampaignRequested() const { return campaignRequested; }

  private:
    friend class CardRuleBook;  // Validate, which keeps the working copies

    int kind;
    bool referenceIsOrderId = false;
    bool campaignRequested = false;
    bool validated = false;
    char reference[25] = {};  // order id (24) or host log key (18), trimmed
};

}  // namespace poscomm

#endif
