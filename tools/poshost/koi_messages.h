#ifndef POSHOST_KOI_MESSAGES_H
#define POSHOST_KOI_MESSAGES_H

// The host's side of the KOI campaign inquiry: reads the "RERU" request and
// writes the answer (campaign records, or a refusal text). Layout tables in
// koi_messages.cpp.

#include <string>
#include <vector>

#include "tools/poshost/campaign_table.h"

namespace poshost {

struct KoiRequest {
    std::string mid, tid, transSeqNo, ccno;
    ~KoiRequest();
};

bool ParseKoiRequest(const std::string& frame, KoiRequest& request, std::string& error);

// Records go out with their texts in the seven-bit national characters.
std::string BuildKoiCampaigns(const std::string& hostEcho, const std::string& transSeqNo,
                              const std::vector<Campaign>& campaigns, const std::string& trailer);
std::string BuildKoiRefusal(const std::string& hostEcho, const std::string& transSeqNo,
                            const std::string& code, const std::string& text);

}  // namespace poshost

#endif
