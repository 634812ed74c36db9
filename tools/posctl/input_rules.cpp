/*
 * Turns a result code of the library's input checks into a sentence that names the option to
 * correct. Each table row ties a code to the checks it holds for and says whether it is for
 * reversals only. InputRuleText reduces the transaction's checks to one bit and searches the table
 * with it, and main.cpp adds the text it finds to the answer's notes.
 */
#include "tools/posctl/input_rules.h"

namespace posctl {

namespace {

// Single bits, so that kCard | kVft puts one row under both kinds of checks.
constexpr unsigned kCard = kCardChecks, kVft = kVftChecks, kKoi = kKoiChecks;

// Whatever is neither vft nor koi counts as card, so a new Checks value would get the card rules
// until it has a case here.
unsigned BitOf(Checks checks) {
    return checks == Checks::vft ? kVftChecks : checks == Checks::koi ? kKoiChecks : kCardChecks;
}

// Which check gives which code depends on whose checks run: the card and
// point driver's, the VFT requests' or the KOI request's (where 181 is the
// card number). A rule for the reversals replaces the general one of its
// code there: a reversal reads a reference of 24 characters as an order id
// and any other as a host log key.
const std::vector<InputRule> kRules = {
    {131, kCard, false, "--ccno: the card number, 16 to 19 digits"},
    {131, kVft, false, "--ccno: the card number, exactly 16 digits"},
    {132, kCard, false, "--hostlogkey: exactly 18 digits (the 11th may be P)"},
    {132, kCard, true,
     "--hostlogkey: exactly 18 digits (the 11th may be P); an --orderid of another length than 24 "
     "is read as a host log key"},
    {132, kVft, false, "--hostlogkey: exactly 18 letters or digits"},
    {132, kVft, true,
     "--hostlogkey: exactly 18 letters or digits; an --orderid of another length than 24 is read "
     "as a host log key"},
    {133, kCard, false, "--authcode: exactly 6 characters, each 0-9 or A-Z"},
    {133, kVft, false, "--authcode: exactly 6 letters or digits"},
    {135, kCard, false, "--port (or POSCTL_PORT): 1 to 5 digits, a port from 1 to 65535"},
    {137, kCard | kVft, false, "--amount: minor units, digits only, at most 12 (42.50 TL is 4250)"},
    {138, kCard | kVft, false, "--expdate: 4 digits, year first, YYMM (December 2030 is 3012)"},
    {139, kCard, false, "--cvc: the CVV2, 3 digits, or XXX for a card without one"},
    {139, kVft, false, "--cvc: the CVV2, 3 digits, or XXX or left out for a card without one"},
    {140, kCard, false, "--instnumber: the instalment count, 1 or 2 digits"},
    {140, kVft, false, "--instnumber: the instalment count, 1 or 2 digits, at least 2"},
    {141, kCard, false,
     "--ownip (or POSCTL_OWNIP): the terminal's own address (127.0.0.1), or for card and point "
     "transactions a comma-separated key list"},
    {142, kCard | kVft | kKoi, false,
     "--mid (or POSCTL_MID): the merchant number, exactly 10 digits"},
    {143, kCard | kVft | kKoi, false,
     "--tid (or POSCTL_TID): the terminal number, exactly 8 digits"},
    {144, kCard | kVft, false,
     "--orderid: exactly 24 characters, each a letter, a digit or one of . _ - / \\"},
    {147, kCard | kVft, false, "--currency: TL or YT"},
    {156, kVft, false, "--vftcode: the plan code, exactly 4 characters"},
    {157, kCard, false, "--koicode: a campaign number of 1 or more"},
    {157, kVft, false, "--koicode: one digit, 1 to 9"},
    {180, kCard, false, "--multpoint and --extpoint: not both above zero"},
    {181, kCard, false, "--reqno: exactly 3 digits"},
    {181, kKoi, false, "--ccno: the card number, exactly 16 digits"},
    {184, kCard, true,
     "--trancode: the code of the reversed transaction, 0 authorisation, 1 capture, 2 return or 5 "
     "sale"},
    {186, kCard, false, "--extpoint: extra points, exactly 6 digits"},
    {187, kCard, false, "--multpoint: the point multiplier, exactly 2 digits"},
};

}  // namespace

// Hands out the table itself, not a copy.
const std::vector<InputRule>& InputRules() {
    return kRules;
}

// Reversal rows get a pass of their own, so they win wherever they stand: code 132 of a referenced
// card transaction finds the text about --orderid, though the general row comes earlier.
std::string InputRuleText(const Transaction& transaction, int code) {
    for (const InputRule& rule : kRules)
        if (rule.code == code && (rule.checks & BitOf(transaction.checks)) != 0 && rule.reversal &&
            transaction.referenced)
            return rule.text;
    // Also serves a referenced transaction whose code has no reversal row, such as 131.
    for (const InputRule& rule : kRules)
        if (rule.code == code && (rule.checks & BitOf(transaction.checks)) != 0 && !rule.reversal)
            return rule.text;
    // Code 184 ends here for a card transaction without a reference, since its one row is for
    // reversals.
    return std::string();
}

}  // namespace posctl
