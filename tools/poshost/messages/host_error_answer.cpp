#include "tools/poshost/messages/host_error_answer.h"

#include "tools/poshost/messages/field_table.h"
#include "tools/poshost/wire/length_frame.h"

namespace poshost {
namespace {

using K = FieldKind;

constexpr std::size_t kEntries = 4;

const Layout kErrorHead = {
    {"tag", 6, K::Constant, "TVXERR"}, {"flags", 8, K::Text},  // entries 1 to 4; 5 to 8 unused
};
const Layout kErrorEntry = {{"code", 4, K::Text}, {"text", 120, K::Text}};

}  // namespace

std::string BuildHostErrorAnswer(const std::vector<HostErrorEntry>& entries) {
    std::string flags = "NNNNNNNN";
    for (std::size_t i = 0; i < entries.size() && i < kEntries; ++i)
        if (!entries[i].text.empty()) flags[i] = 'Y';
    std::string payload;
    WriteFields(kErrorHead, {{"flags", flags}}, payload);
    for (std::size_t i = 0; i < entries.size() && i < kEntries; ++i) {
        if (flags[i] != 'Y') continue;
        WriteFields(kErrorEntry, {{"code", entries[i].code}, {"text", entries[i].text}}, payload);
    }
    return LengthFramed(payload);
}

}  // namespace poshost
