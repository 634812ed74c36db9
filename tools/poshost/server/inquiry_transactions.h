#ifndef POSHOST_INQUIRY_TRANSACTIONS_H
#define POSHOST_INQUIRY_TRANSACTIONS_H

// The host's handling of the KOI inquiry and the VFT requests: outcome rules
// first, then the campaign table, the plan table and the state.

#include <string>

#include "tools/poshost/books/host_state.h"
#include "tools/poshost/rules/campaign_table.h"
#include "tools/poshost/rules/host_checks.h"
#include "tools/poshost/rules/plan_table.h"
#include "tools/poshost/rules/scenario.h"
#include "tools/poshost/server/card_privacy.h"
#include "tools/poshost/server/handled_request.h"
#include "tools/poshost/server/settlement.h"

namespace poshost {

struct RequestRecord;

class InquiryTransactions {
  public:
    InquiryTransactions(HostState& state, Scenario& scenario, const CampaignTable& campaigns,
                        const PlanTable& plans, const CardTokenKey& tokens,
                        const Settlement& settlement, const HostChecks& checks)
        : state_(state),
          scenario_(scenario),
          campaigns_(campaigns),
          plans_(plans),
          tokens_(tokens),
          settlement_(settlement),
          checks_(checks) {}

    // message: the deciphered request, STX to LRC, behind its length header.
    HandledRequest Koi(const std::string& message);
    HandledRequest VftInquiry(const std::string& message);
    // record: the request's entry for the books (may be null).
    HandledRequest VftSale(const std::string& message, RequestRecord* record);

  private:
    HostState& state_;
    Scenario& scenario_;
    const CampaignTable& campaigns_;
    const PlanTable& plans_;
    const CardTokenKey& tokens_;
    const Settlement& settlement_;
    const HostChecks& checks_;
};

}  // namespace poshost

#endif
