#include "tools/poshost/messages/field_trace.h"

#include <cstdio>
#include <cstring>

#include "tools/poshost/server/card_privacy.h"
#include "tools/poshost/wire/secure_wipe.h"

namespace poshost {
namespace {

// One connection's trace per thread; a thread serves one connection at a time.
thread_local FieldTrace* activeTrace = nullptr;

// Fields that hold a card number, and fields that are never shown.
const char* const kCardFields[] = {"ccno"};
const char* const kHiddenFields[] = {"expdate", "cvc"};

bool Among(const char* name, const char* const* names, std::size_t count) {
    for (std::size_t i = 0; i < count; ++i)
        if (std::strcmp(name, names[i]) == 0) return true;
    return false;
}

std::string Printable(std::string_view value) {
    std::string shown;
    shown.reserve(value.size());
    for (unsigned char c : value) {
        if (c >= 0x20 && c < 0x7F) {
            shown += static_cast<char>(c);
        } else {
            char escape[5];
            std::snprintf(escape, sizeof escape, "\\x%02X", c);
            shown += escape;
        }
    }
    return shown;
}

std::string ValueOf(const std::vector<TracedField>& fields, const char* name) {
    for (const TracedField& field : fields)
        if (std::strcmp(field.name, name) == 0) return field.value;
    return std::string();
}

}  // namespace

std::string SafeFieldValue(const char* name, std::string_view value) {
    if (Among(name, kHiddenFields, std::size(kHiddenFields))) return "(not shown)";
    if (Among(name, kCardFields, std::size(kCardFields))) {
        std::string card(value);
        const auto last = card.find_last_not_of(' ');
        card.erase(last == std::string::npos ? 0 : last + 1);
        std::string masked = MaskCardNumber(card);
        SecureWipe(&card[0], card.size());
        return masked;
    }
    return Printable(value);
}

std::string ExpiryCheckOf(std::string_view expiry) {
    if (expiry.size() != 4) return "not four digits";
    for (char c : expiry)
        if (c < '0' || c > '9') return "not four digits";
    const int month = (expiry[2] - '0') * 10 + (expiry[3] - '0');
    if (month < 1 || month > 12) return "its last two digits are no month";
    return "month";
}

FieldTrace::FieldTrace() : previous_(activeTrace) {
    activeTrace = this;
}

FieldTrace::~FieldTrace() {
    activeTrace = previous_;
}

FieldTrace* FieldTrace::Active() {
    return activeTrace;
}

void FieldTrace::Read(const char* name, std::size_t offset, std::string_view value) {
    if (std::strcmp(name, "expdate") == 0) expiryCheck_ = ExpiryCheckOf(value);
    request_.push_back({name, offset, value.size(), SafeFieldValue(name, value)});
}

void FieldTrace::Written(const char* name, std::size_t offset, std::string_view value) {
    answer_.push_back({name, offset, value.size(), SafeFieldValue(name, value)});
}

std::string FieldTrace::RequestValue(const char* name) const {
    return ValueOf(request_, name);
}

std::string FieldTrace::AnswerValue(const char* name) const {
    return ValueOf(answer_, name);
}

void TraceRead(const char* name, std::size_t offset, std::string_view value) {
    if (activeTrace) activeTrace->Read(name, offset, value);
}

void TraceWritten(const char* name, std::size_t offset, std::string_view value) {
    if (activeTrace) activeTrace->Written(name, offset, value);
}

}  // namespace poshost
