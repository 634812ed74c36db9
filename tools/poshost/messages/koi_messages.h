#ifndef POSHOST_KOI_MESSAGES_H
#define POSHOST_KOI_MESSAGES_H

// The host's side of the KOI campaign inquiry: reads the "RERU" request and
// writes the answer (campaign records, or a refusal text). Layout tables in
// koi_messages.cpp.

#include <cstddef>
#include <string>
#include <vector>

#include "tools/poshost/rules/campaign_table.h"

namespace poshost {

struct KoiRequest {
    std::string mid, tid, transSeqNo, ccno;
    ~KoiRequest();
};

bool ParseKoiRequest(const std::string& frame, KoiRequest& request, std::string& error);

// The most records that fit the 1056-byte cipher frame: 24 bytes of header,
// 120 a record, the 12-byte trailer, ETX and LRC. The count digit could say 9,
// but a ninth record would leave the frame.
constexpr std::size_t kKoiRecordsPerFrame = 8;

// Records go out with their texts in the seven-bit national characters; at
// most kKoiRecordsPerFrame of them.
std::string BuildKoiCampaigns(const std::string& hostEcho, const std::string& transSeqNo,
                              const std::vector<Campaign>& campaigns, const std::string& trailer);
std::string BuildKoiRefusal(const std::string& hostEcho, const std::string& transSeqNo,
                            const std::string& code, const std::string& text);

}  // namespace poshost

#endif
