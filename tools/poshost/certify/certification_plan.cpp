/*
 * Translates between the words of a plan and the values the run works with, by searching two small
 * constant tables. An action is first turned into the host's message name, and that name then
 * decides whether the step counts as sale-like.
 */
#include "tools/poshost/certify/certification_plan.h"

namespace poshost {
namespace {

struct ForbiddenEntry {
    Forbidden behaviour;
    const char* name;
};
// A new Forbidden value needs a row here; without one ForbiddenName gives "" and ParseForbidden
// cannot read it.
const ForbiddenEntry kForbidden[] = {
    {Forbidden::ResendBeforeReversal, "resend-before-reversal"},
    {Forbidden::RetryRefused, "retry-refused"},
    {Forbidden::CaptureAboveAuth, "capture-above-auth"},
    {Forbidden::Reversal, "reversal"},
};

// The posctl command of each step and the message the host names it by.
struct ActionEntry {
    const char* action;
    const char* message;
};
const ActionEntry kActions[] = {
    {"sale", "sale"},
    {"auth", "auth"},
    {"capture", "capture"},
    {"return", "return"},
    {"reverse", "reversal"},
    {"point-usage", "point-usage"},
    {"point-inquiry", "point-inquiry"},
    {"point-return", "point-return"},
    {"point-reverse", "point-reversal"},
    {"koi-inquiry", "koi"},
    {"vft-inquiry", "vft-inquiry"},
    {"vft-sale", "vft-sale"},
    {"vft-reverse", "vft-reversal"},
};

}  // namespace

const char* ForbiddenName(Forbidden forbidden) {
    for (const ForbiddenEntry& entry : kForbidden)
        if (entry.behaviour == forbidden) return entry.name;
    return "";
}

// Only an exact match counts; for an unknown name the output argument keeps its former value.
bool ParseForbidden(const std::string& text, Forbidden& forbidden) {
    for (const ForbiddenEntry& entry : kForbidden)
        if (text == entry.name) {
            forbidden = entry.behaviour;
            return true;
        }
    return false;
}

std::string MessageOfAction(const std::string& action) {
    for (const ActionEntry& entry : kActions)
        if (action == entry.action) return entry.message;
    return std::string();
}

// Expects a message name, not an action. The run gives an order id of its own to steps of these
// four kinds only.
bool IsSaleLikeMessage(const std::string& message) {
    return message == "sale" || message == "auth" || message == "point-usage" ||
           message == "vft-sale";
}

}  // namespace poshost
