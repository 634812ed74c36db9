#ifndef POSHOST_CARD_TRANSACTIONS_H
#define POSHOST_CARD_TRANSACTIONS_H

// The host's handling of card and point requests: outcome rules first, then
// the state decides; answers in the card and point layouts.

#include <string>

#include "tools/poshost/books/host_state.h"
#include "tools/poshost/rules/host_checks.h"
#include "tools/poshost/rules/scenario.h"
#include "tools/poshost/server/card_privacy.h"
#include "tools/poshost/server/handled_request.h"
#include "tools/poshost/server/settlement.h"

namespace poshost {

struct RequestRecord;

class CardTransactions {
  public:
    CardTransactions(HostState& state, Scenario& scenario, const CardTokenKey& tokens,
                     const Settlement& settlement, const HostChecks& checks)
        : state_(state),
          scenario_(scenario),
          tokens_(tokens),
          settlement_(settlement),
          checks_(checks) {}

    // message: the deciphered card request, STX to LRC; mode: "plain" or
    // "envelope"; record: the request's entry for the books (may be null).
    HandledRequest Handle(const std::string& message, const std::string& mode,
                          RequestRecord* record);

  private:
    HostState& state_;
    Scenario& scenario_;
    const CardTokenKey& tokens_;
    const Settlement& settlement_;
    const HostChecks& checks_;
};

}  // namespace poshost

#endif
