/*
 * Writes up to kHostErrorEntries entries into a CHostErrorMessage and returns the built bytes;
 * further entries are dropped, and a build length of zero or less gives an empty string.
 */
#include "tools/poshost/host_error_answer.h"

#include "poscomm/inquiry/host_error_message.h"

namespace poshost {

std::string BuildHostErrorAnswer(const std::vector<HostErrorEntry>& entries) {
    poscomm::CHostErrorMessage message;
    for (std::size_t i = 0; i < entries.size() && i < poscomm::kHostErrorEntries; ++i)
        message.SetEntry(static_cast<int>(i), entries[i].code.c_str(), entries[i].text.c_str());
    const int length = message.Build();
    if (length <= 0) return std::string();
    return std::string(message.GetData(), static_cast<std::size_t>(length));
}

}  // namespace poshost
