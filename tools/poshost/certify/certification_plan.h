#ifndef POSHOST_CERTIFY_CERTIFICATION_PLAN_H
#define POSHOST_CERTIFY_CERTIFICATION_PLAN_H

// A certification plan: the run's settings and its cases in order. A case
// tells the person (or the driving command) what to do at the till, switches
// host rules on for its duration, and lists per step the requests the till
// must send, each with a time limit, and the behaviours it must not show.

#include <cstdint>
#include <string>
#include <vector>

#include "tools/poshost/rules/scenario.h"

namespace poshost {

// Settings of a run, the same for every case unless a step names its own.
struct PlanSettings {
    std::string mid = "1234567890";
    std::string tid = "12345678";
    std::string card = "4938410000000018";  // a published test card
    std::string expiry = "3012";            // YYMM
    std::string cvc = "123";
    int answerWaitMs = 15000;  // the answer wait the plan asks of the till
    int stepLimitMs = 30000;   // default time limit of an expected request
    int settleMs = 3000;       // guided: quiet time after the last expected request
};

// A request the till must send during a step.
struct ExpectedRequest {
    std::string message;  // the host's message name: sale, reversal, ...
    // Compared when set: amount (minor units), the card (masked), the order id
    // (the one the step offered; a till may draw its own), the reference of a
    // reversal ("order-id": the step's sale's, or "hostlogkey": the referred
    // step's).
    int64_t amount = -1;
    bool card = false;
    bool orderId = false;
    std::string reference;
    int withinMs = 0;  // after the step starts, or after the answer before it was lost
    bool afterLostAnswer = false;
    int line = 0;
};

// Behaviours the till must not show during a step.
enum class Forbidden {
    ResendBeforeReversal,  // a sale again with the order id of a lost answer, before reversing it
    RetryRefused,          // the refused request sent again on its own
    CaptureAboveAuth,      // a capture above the authorisation it captures
    Reversal,              // any reversal (the answer came within the till's wait)
};
const char* ForbiddenName(Forbidden forbidden);
bool ParseForbidden(const std::string& text, Forbidden& forbidden);

struct ForbiddenBehaviour {
    Forbidden behaviour = Forbidden::RetryRefused;
    int withinMs = 0;  // 0: for the whole step
    int line = 0;
};

struct PlanStep {
    std::string id;      // for references by later steps
    std::string action;  // the posctl command: sale, auth, capture, ...
    std::string card;    // empty: the run's
    int64_t amount = -1;
    std::string instalments, vftcode, koicode;
    std::string refer;  // id of an earlier step whose approval this one refers to
    std::string trancode;
    std::vector<ExpectedRequest> expect;
    std::vector<ForbiddenBehaviour> forbid;
    int line = 0;
};

struct PlanCase {
    std::string id, title, instruction;
    std::vector<OutcomeRule> hostRules;  // in force while the case runs
    bool needsEnvelope = false;          // skipped when the run is plain
    std::vector<PlanStep> steps;
    int line = 0;
};

struct CertificationPlan {
    std::string name;
    std::string title;
    std::string text;  // the plan as read, for its digest
    PlanSettings settings;
    std::vector<PlanCase> cases;
};

// The host's message name of a step's own request ("reverse" sends a
// "reversal"); empty for an unknown action.
std::string MessageOfAction(const std::string& action);
// Actions that book a sale-like transaction under an order id.
bool IsSaleLikeMessage(const std::string& message);

}  // namespace poshost

#endif
