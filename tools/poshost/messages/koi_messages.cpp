#include "tools/poshost/messages/koi_messages.h"

#include "tools/poshost/messages/field_table.h"
#include "tools/poshost/wire/length_frame.h"
#include "tools/poshost/wire/secure_wipe.h"

namespace poshost {
namespace {

using K = FieldKind;

const Layout kKoiRequest = {
    {"tag", 4, K::Constant, "RERU"}, {"mid", 10, K::Number},  {"tid", 8, K::Number},
    {"transSeqNo", 4, K::Number},    {"ccno", 16, K::Number},
};

const Layout kKoiAnswerHead = {
    {"hostEcho", 8, K::Text},
    {"transSeqNo", 4, K::Number},
    {"responseCode", 2, K::Text},
    {"reserved", 2, K::Blank},
};
const Layout kKoiCount = {{"count", 1, K::Number}};
const Layout kKoiRecord = {
    {"campCode", 1, K::Text},
    {"campMessage", 119, K::Text},
};
const Layout kKoiTrailer = {{"trailer", 12, K::Text}};
const Layout kKoiRefusal = {{"responseText", 120, K::Text}};

}  // namespace

KoiRequest::~KoiRequest() {
    SecureWipe(&ccno[0], ccno.size());
}

bool ParseKoiRequest(const std::string& frame, KoiRequest& request, std::string& error) {
    std::string payload;
    if (!LengthFramePayload(frame, payload)) {
        error = "bad length header";
        return false;
    }
    FieldValues v;
    std::size_t at = 0;
    const bool read = ReadFields(kKoiRequest, payload, at, v, error);
    if (read && at != payload.size()) error = "unexpected length";
    request.mid = v["mid"];
    request.tid = v["tid"];
    request.transSeqNo = v["transSeqNo"];
    request.ccno = v["ccno"];
    SecureWipe(&v["ccno"][0], v["ccno"].size());
    SecureWipe(&payload[0], payload.size());
    return read && at == payload.size();
}

std::string BuildKoiCampaigns(const std::string& hostEcho, const std::string& transSeqNo,
                              const std::vector<Campaign>& campaigns, const std::string& trailer) {
    std::string payload;
    WriteFields(kKoiAnswerHead,
                {{"hostEcho", hostEcho}, {"transSeqNo", transSeqNo}, {"responseCode", "00"}},
                payload);
    const std::size_t count =
        campaigns.size() < kKoiRecordsPerFrame ? campaigns.size() : kKoiRecordsPerFrame;
    WriteFields(kKoiCount, {{"count", std::to_string(count)}}, payload);
    for (std::size_t i = 0; i < count; ++i)
        WriteFields(
            kKoiRecord,
            {{"campCode", campaigns[i].code}, {"campMessage", ToSevenBit(campaigns[i].text)}},
            payload);
    WriteFields(kKoiTrailer, {{"trailer", trailer}}, payload);
    return LengthFramed(payload);
}

std::string BuildKoiRefusal(const std::string& hostEcho, const std::string& transSeqNo,
                            const std::string& code, const std::string& text) {
    std::string payload;
    WriteFields(kKoiAnswerHead,
                {{"hostEcho", hostEcho}, {"transSeqNo", transSeqNo}, {"responseCode", code}},
                payload);
    WriteFields(kKoiRefusal, {{"responseText", ToSevenBit(text)}}, payload);
    return LengthFramed(payload);
}

}  // namespace poshost
