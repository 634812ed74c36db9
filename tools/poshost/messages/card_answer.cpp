#include "tools/poshost/messages/card_answer.h"

#include "tools/poshost/messages/field_table.h"
#include "tools/poshost/wire/frame_bytes.h"

namespace poshost {
namespace {

using K = FieldKind;

const Layout kAnswerHead = {
    {"stx", 1, K::Constant, "\x02"},
    {"leading", 8, K::Text},
    {"reqno", 3, K::Number},
    {"answerCode", 2, K::Text},
};

// Approved card answer behind the head, offsets 14 to 143.
const Layout kCardApprovalBody = {
    {"gap", 1, K::Blank},
    {"authcode", 6, K::Text},
    {"hostlogkey", 18, K::Text},
    {"instalments", 2, K::Number},
    {"instalmentAmount", 12, K::Number},
    {"reserved53", 31, K::Blank},
    {"pointBase", 8, K::Number},
    {"extraPoints", 6, K::Number},
    {"reserved98", 4, K::Blank},
    {"factor1", 4, K::Number},
    {"factor2", 4, K::Number},
    {"pointValue", 12, K::Number},
    {"totalPoints", 8, K::Number},
    {"totalPointValue", 12, K::Number},
};
// From offset 142: two blanks, then the presence flags of the optional blocks.
const Layout kCardFlags = {
    {"reserved142", 2, K::Blank},
    {"flags", 8, K::Text},
};
// Answer code "01": fifty characters of text from offset 142.
const Layout kCardReferralText = {{"text", 50, K::Text}};
const Layout kExtReplyBlock = {{"extReply", 10, K::Text}};
const Layout kMessageBlock = {{"message", 120, K::Text}};

// Text answer behind the head: two blanks, then the text from offset 16,
// long enough that every reading position of the terminal lies inside it.
const Layout kHostTextBody = {
    {"gap", 2, K::Blank},
    {"text", 58, K::Text},
};
const Layout kPointReferralBody = {
    {"gap", 2, K::Blank},
    {"text", 40, K::Text},
    {"textAgain", 18, K::Text},
};

const Layout kPointApprovalBody = {
    {"points", 9, K::Number},      {"pointValue", 12, K::Number},
    {"totalPoints", 9, K::Number}, {"totalPointValue", 12, K::Number},
    {"hostlogkey", 18, K::Text},
};
const Layout kPointReversalBody = {
    {"points", 9, K::Number},
    {"pointValue", 12, K::Number},
};

std::string Head(const std::string& leading, const std::string& reqno, const std::string& code) {
    std::string out;
    WriteFields(kAnswerHead, {{"leading", leading}, {"reqno", reqno}, {"answerCode", code}}, out);
    return out;
}

}  // namespace

void CloseFrame(std::string& message) {
    message += static_cast<char>(kETX);
    message += static_cast<char>(ComputeLRC(message.data() + 1, message.size() - 1));
}

std::string BuildCardApproval(const CardApproval& a) {
    std::string out = Head(a.leading, a.reqno, a.answerCode);
    WriteFields(kCardApprovalBody,
                {{"authcode", a.authcode},
                 {"hostlogkey", a.hostlogkey},
                 {"instalments", a.instalments},
                 {"instalmentAmount", a.instalmentAmount},
                 {"pointBase", a.pointBase},
                 {"extraPoints", a.extraPoints},
                 {"factor1", a.factor1},
                 {"factor2", a.factor2},
                 {"pointValue", a.pointValue},
                 {"totalPoints", a.totalPoints},
                 {"totalPointValue", a.totalPointValue}},
                out);
    if (a.answerCode == "01") {
        // The text covers the flag places; no optional block follows it.
        WriteFields(kCardReferralText, {{"text", a.text}}, out);
        CloseFrame(out);
        return out;
    }
    std::string flags(8, 'N');
    if (a.hasExtReply) flags[0] = 'Y';
    for (int i = 0; i < 4; ++i)
        if (a.hasMessage[i]) flags[1 + i] = 'Y';
    WriteFields(kCardFlags, {{"flags", flags}}, out);
    if (a.hasExtReply) WriteFields(kExtReplyBlock, {{"extReply", a.extReply}}, out);
    for (int i = 0; i < 4; ++i)
        if (a.hasMessage[i]) WriteFields(kMessageBlock, {{"message", a.messages[i]}}, out);
    CloseFrame(out);
    return out;
}

std::string BuildPointApproval(const PointApproval& a) {
    std::string out = Head(a.leading, a.reqno, "00");
    WriteFields(kPointApprovalBody,
                {{"points", a.points},
                 {"pointValue", a.pointValue},
                 {"totalPoints", a.totalPoints},
                 {"totalPointValue", a.totalPointValue},
                 {"hostlogkey", a.hostlogkey}},
                out);
    CloseFrame(out);
    return out;
}

std::string BuildPointReversalApproval(const PointApproval& a) {
    std::string out = Head(a.leading, a.reqno, "00");
    WriteFields(kPointReversalBody, {{"points", a.points}, {"pointValue", a.pointValue}}, out);
    CloseFrame(out);
    return out;
}

std::string BuildHostText(const HostText& a) {
    std::string out = Head(a.leading, a.reqno, a.answerCode);
    WriteFields(kHostTextBody, {{"text", a.text}}, out);
    CloseFrame(out);
    return out;
}

std::string BuildPointReferral(const HostText& a) {
    std::string out = Head(a.leading, a.reqno, "01");
    WriteFields(kPointReferralBody, {{"text", a.text}, {"textAgain", a.text}}, out);
    CloseFrame(out);
    return out;
}

}  // namespace poshost
