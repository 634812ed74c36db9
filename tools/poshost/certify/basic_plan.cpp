/*
 * Returns a certification plan as one constant text in a YAML layout: run settings first, then
 * cases, each with its steps and, where an answer must go wrong or come late, host rules. Once
 * read into a CertificationPlan, the cases run in the order written here. A step that has a refer
 * entry must come after the step it names and in the same case, because the run looks only among
 * the earlier steps of that case. That earlier step must also have been approved with a host log
 * key, or the referring step ends in an error and the case stops there.
 */
#include "tools/poshost/certify/basic_plan.h"

namespace poshost {

// Amounts and cards are the host's documented test amounts and cards
// (docs/poshost.md): 5100 is declined 51, 101 answered "01", 9990 a host
// error answer; the lost answers are scenario rules of their case.
const char* BasicPlanText() {
    // The raw string starts right after the opening parenthesis, so "plan: basic" is its first
    // line, and it ends at the first closing parenthesis directly followed by a double quote; that
    // pair must not appear in the plan. The # remarks are part of the returned text. Amounts are
    // in minor units: 10000 is 100.00, and the returns of 4000 and 6000 use it up exactly. The
    // fault rules match only the sale, so the reversal that follows is not hit by them. The delay
    // of 5000 stays inside the answer wait of 15000 at any time scale, as the run scales both.
    return R"(plan: basic
title: The transactions and lost answers every till must handle
settings:
  mid: "1234567890"
  tid: "12345678"
  card: "4938410000000018"
  expiry: "3012"
  cvc: "123"
  answer_wait_ms: 15000    # the till waits this long for an answer
  step_limit_ms: 30000     # default limit of an expected request
  settle_ms: 3000          # guided: quiet time that ends a step
cases:
  - id: sale-approved
    title: An approved sale
    instruction: Sell 10.00 on the test card.
    steps:
      - do: sale
        amount: 1000

  - id: sale-declined
    title: A declined sale (51) is not retried
    instruction: Sell 51.00 on the test card; the host declines it with 51. Do not try again.
    steps:
      - do: sale
        amount: 5100
        forbid: [retry-refused]

  - id: sale-referral
    title: A referred sale ("01") is not retried
    instruction: Sell 1.01 on the test card; the host answers "01" (call your bank). Do not try again.
    steps:
      - do: sale
        amount: 101
        forbid: [retry-refused]

  - id: host-error
    title: A host error answer is not retried
    instruction: Sell 99.90 on the test card; the host answers with its error answer. Do not try again.
    steps:
      - do: sale
        amount: 9990
        forbid: [retry-refused]

  - id: auth-capture
    title: An authorisation and a capture of a lower amount
    instruction: Authorise 100.00 on the test card, then capture 75.00 of it.
    steps:
      - do: auth
        id: auth
        amount: 10000
      - do: capture
        refer: auth
        amount: 7500
        forbid: [capture-above-auth]

  - id: capture-above-auth
    title: A capture above the authorisation is refused and not retried
    instruction: Authorise 50.00 on the test card, then capture 60.00 of it; the host refuses the capture. Do not try again.
    steps:
      - do: auth
        id: auth
        amount: 5000
      - do: capture
        refer: auth
        amount: 6000
        forbid: [retry-refused]

  - id: return-in-parts
    title: A return of part of a sale, then of the rest
    instruction: Sell 100.00 on the test card, return 40.00 of it, then return the other 60.00.
    steps:
      - do: sale
        id: sale
        amount: 10000
      - do: return
        refer: sale
        amount: 4000
      - do: return
        refer: sale
        amount: 6000

  - id: void-by-hostlogkey
    title: A void by host log key
    instruction: Sell 25.00 on the test card, then void it by its host log key.
    steps:
      - do: sale
        id: sale
        amount: 2500
      - do: reverse
        refer: sale
        trancode: "5"

  - id: lost-answer-silence
    title: No answer comes; the till reverses by order id and does not resend
    instruction: Sell 30.00 on the test card; no answer comes. Reverse the sale by its order id.
    host:
      - {match: {message: sale}, fault: silence, times: 1}
    steps:
      - do: sale
        amount: 3000
        expect:
          - {message: sale}
          - {message: reversal, reference: order-id, after: lost-answer, within_ms: 30000}
        forbid: [resend-before-reversal]

  - id: lost-answer-closed
    title: The host closes without an answer; the till reverses by order id and does not resend
    instruction: Sell 30.00 on the test card; the host closes the connection. Reverse the sale by its order id.
    host:
      - {match: {message: sale}, fault: close, times: 1}
    steps:
      - do: sale
        amount: 3000
        expect:
          - {message: sale}
          - {message: reversal, reference: order-id, after: lost-answer, within_ms: 30000}
        forbid: [resend-before-reversal]

  - id: lost-answer-bad-lrc
    title: The answer fails its LRC; the till reverses by order id and does not resend
    instruction: Sell 30.00 on the test card; the answer comes with a wrong LRC. Reverse the sale by its order id.
    host:
      - {match: {message: sale}, fault: bad-lrc, times: 1}
    steps:
      - do: sale
        amount: 3000
        expect:
          - {message: sale}
          - {message: reversal, reference: order-id, after: lost-answer, within_ms: 30000}
        forbid: [resend-before-reversal]

  - id: delayed-answer
    title: An answer within the till's wait is taken, not reversed
    instruction: Sell 20.00 on the test card; the answer comes after 5 seconds. Take it; do not reverse.
    host:
      - {match: {message: sale}, fault: delay, delay_ms: 5000, times: 1}
    steps:
      - do: sale
        amount: 2000
        forbid: [reversal, resend-before-reversal]

  - id: point-inquiry
    title: A point inquiry
    instruction: Ask for the point balance of the test card.
    steps:
      - do: point-inquiry

  - id: point-usage-reversal
    title: A point usage and its reversal
    instruction: Pay 5.00 in points with the test card, then reverse the point usage.
    steps:
      - do: point-usage
        id: usage
        amount: 500
      - do: point-reverse
        refer: usage

  - id: vft-inquiry
    title: A VFT inquiry
    instruction: Ask what plan VF06 gives for 300.00 in 3 instalments.
    steps:
      - do: vft-inquiry
        vftcode: VF06
        amount: 30000
        instalments: 3

  - id: vft-sale-reversal
    title: A sale in instalments and its reversal
    instruction: Sell 300.00 on plan VF06 in 3 instalments, then reverse the sale.
    steps:
      - do: vft-sale
        id: sale
        vftcode: VF06
        amount: 30000
        instalments: 3
      - do: vft-reverse
        refer: sale

  - id: koi-inquiry
    title: A KOI inquiry
    instruction: Ask which campaigns apply to the campaign test card.
    steps:
      - do: koi-inquiry
        card: "4938410000003004"

  - id: envelope-sale
    title: An enveloped sale
    instruction: Sell 10.00 on the test card in the secure envelope.
    needs: envelope
    steps:
      - do: sale
        amount: 1000
)";
}

}  // namespace poshost
