#include "tools/posctl/answer_output.h"

#include <algorithm>
#include <cstdio>
#include <iterator>

#include "poscomm/api/poscomm.h"
#include "tools/posctl/result_codes.h"

namespace posctl {

namespace {

struct OutputName {
    Output output;
    const char* name;
    TextBuffer CallBuffers::*buffer;
};

// The messages and campaign records are arrays and are handled separately in CollectAnswer. The
// names double as JSON keys, and the renderers compare some of them by text, so a rename here must
// be made there too.
const OutputName kOutputNames[] = {
    {Output::ApprovedCode, "ApprovedCode", &CallBuffers::ApprovedCode},
    {Output::ResponseCode, "ResponseCode", &CallBuffers::ResponseCode},
    {Output::ResponseText, "ResponseText", &CallBuffers::ResponseText},
    {Output::authcode, "authcode", &CallBuffers::authcode},
    {Output::hostlogkey, "hostlogkey", &CallBuffers::hostlogkey},
    {Output::InstNumber, "InstNumber", &CallBuffers::InstNumber},
    {Output::InstAmount, "InstAmount", &CallBuffers::InstAmount},
    {Output::Point, "Point", &CallBuffers::Point},
    {Output::PointTL, "PointTL", &CallBuffers::PointTL},
    {Output::TPPoint, "TPPoint", &CallBuffers::TPPoint},
    {Output::TPPointTL, "TPPointTL", &CallBuffers::TPPointTL},
    {Output::extReply, "extReply", &CallBuffers::extReply},
    {Output::VFTAmount, "VFTAmount", &CallBuffers::VFTAmount},
    {Output::VFTRate, "VFTRate", &CallBuffers::VFTRate},
    {Output::VFTDayCount, "VFTDayCount", &CallBuffers::VFTDayCount},
    {Output::CampMessageCount, "CampMessageCount", &CallBuffers::CampMessageCount},
};

// A card or point decline's text is a fixed slice of the answer: 39
// characters from its start, or 38 further in.
constexpr size_t kCardTextWidths[] = {38, 39};

std::string TrimRight(std::string text) {
    text.erase(text.find_last_not_of(" \t\r\n") + 1);
    return text;
}

// A fixed-width field without the blanks that pad it; any other byte stays to
// be shown escaped.
std::string WithoutPadding(std::string text) {
    text.erase(text.find_last_not_of(' ') + 1);
    return text;
}

const std::string* FieldOf(const Answer& answer, const char* name) {
    for (const NamedText& field : answer.fields)
        if (field.first == name) return &field.second;
    return nullptr;
}

// Where `token` starts a word of `text` (after its start, a blank or a
// colon, as the library separates the response code).
size_t TokenAt(const std::string& text, const std::string& token) {
    for (size_t at = text.find(token); at != std::string::npos; at = text.find(token, at + 1))
        if (at == 0 || text[at - 1] == ' ' || text[at - 1] == ':') return at;
    return std::string::npos;
}

// Printable ASCII as it is; any other byte as \xNN, so that a host text
// cannot move the terminal's cursor.
std::string Printable(const std::string& text) {
    std::string shown;
    for (unsigned char c : text) {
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

}  // namespace

std::string ExchangeText(const Answer& answer) {
    const int r = answer.result;
    if (!answer.notAHost.empty()) return "none: " + answer.notAHost;
    if (r == QEL_RESULT_EXCHANGE_COMPLETED) return "completed";
    if (r == QEL_RESULT_NO_CONNECTION) return "none: no connection to the host";
    if (r == QEL_RESULT_NOT_ENCIPHERED)
        return "none: the request was not enciphered, nothing was sent";
    if ((r >= QEL_RESULT_INVALID_CCNO && r <= QEL_RESULT_UNKNOWN_KIND) ||
        r == QEL_RESULT_NOT_LAID_OUT)
        return "none: the library refused an input before connecting, nothing was sent";
    if (r == QEL_RESULT_RECEIVE_FAILED || r == QEL_RESULT_NOT_SENT_WHOLE ||
        r == QEL_RESULT_NO_ANSWER || r == QEL_RESULT_ANSWER_LRC_FAILED ||
        r == QEL_RESULT_ENVELOPE_NOT_DECIPHERED || r == QEL_RESULT_ANSWER_NOT_PARSED) {
        std::string text =
            "unknown: the request may have reached the host without a usable answer; "
            "the host may have booked it";
        if (answer.reversal)
            return text +
                   " (repeat the reversal later: the host refuses a repeat rather than "
                   "reversing twice)";
        for (const NamedText& field : answer.request)
            if (field.first == "orderid") text += " (reverse it by --orderid " + field.second + ")";
        return text;
    }
    return "none";
}

std::string DeclineReason(const Answer& answer) {
    const std::string* approved = FieldOf(answer, "ApprovedCode");
    if (answer.result != QEL_RESULT_EXCHANGE_COMPLETED || approved == nullptr || *approved != "0")
        return "";
    const std::string* codeField = FieldOf(answer, "ResponseCode");
    const std::string* textField = FieldOf(answer, "ResponseText");
    const std::string code = codeField ? TrimRight(*codeField) : std::string();
    const std::string raw = textField ? *textField : std::string();
    std::string text = TrimRight(raw);
    const size_t first = text.find_first_not_of(' ');
    text.erase(0, first == std::string::npos ? text.size() : first);
    const size_t at = code.empty() ? std::string::npos : TokenAt(text, code);
    std::string reason = at != std::string::npos ? text.substr(at)
                         : code.empty()          ? text
                         : text.empty()          ? code
                                                 : code + " " + text;
    const bool full = std::find(std::begin(kCardTextWidths), std::end(kCardTextWidths),
                                raw.size()) != std::end(kCardTextWidths);
    if (answer.checks == Checks::card && full && raw.back() != ' ') reason += "...";
    return reason;
}

Answer CollectAnswer(const Transaction& transaction, const CallBuffers& call, int result,
                     std::vector<NamedText> request) {
    Answer answer;
    answer.transaction = transaction.name;
    answer.checks = transaction.checks;
    answer.reversal = transaction.referenced;
    answer.result = result;
    answer.request = std::move(request);
    for (Output output : transaction.outputs) {
        if (output == Output::messages) {
            answer.hasMessages = true;
            for (const TextBuffer& message : call.message)
                answer.messages.push_back(TrimRight(message.Text()));
            continue;
        }
        if (output == Output::CampRecords) {
            answer.hasCampaigns = true;
            for (const TextBuffer& record : call.CampRecord) {
                std::string text = record.Text();
                if (!text.empty())
                    answer.campaigns.push_back({text.substr(0, 1), TrimRight(text.substr(1))});
            }
            continue;
        }
        for (const OutputName& entry : kOutputNames)
            if (entry.output == output)
                answer.fields.emplace_back(entry.name, (call.*entry.buffer).Text());
    }
    return answer;
}

std::string AnswerText(const Answer& answer) {
    const bool completed = answer.result == QEL_RESULT_EXCHANGE_COMPLETED;
    std::vector<NamedText> rows = {{"transaction", answer.transaction},
                                   {"result", std::to_string(answer.result) + " " +
                                                  ResultMeaning(answer.transaction, answer.result)},
                                   {"exchange", Printable(ExchangeText(answer))}};
    for (const NamedText& field : answer.request) {
        // what a reversal reversed, apart from the answer's own host log key
        const bool reference =
            answer.reversal && (field.first == "hostlogkey" || field.first == "orderid");
        rows.push_back(reference ? NamedText("reversed", field.first + " " + field.second) : field);
    }
    for (const NamedText& field : answer.fields) {
        // Text shows what the answer filled; after a completed exchange the
        // decision and the host's words always, empty or not. Without one there
        // is no decision to show.
        bool always = completed && (field.first == "ApprovedCode" ||
                                    field.first == "ResponseCode" || field.first == "ResponseText");
        if (!completed && field.first == "ApprovedCode") continue;
        if (field.second.empty() && !always) continue;
        std::string value = Printable(WithoutPadding(field.second));
        if (field.first == "ApprovedCode")
            value += std::string(" (") + ApprovalMeaning(field.second.c_str()) + ")";
        rows.emplace_back(field.first, value);
    }
    for (size_t i = 0; i < answer.messages.size(); ++i)
        if (!answer.messages[i].empty())
            rows.emplace_back("message" + std::to_string(i + 1), Printable(answer.messages[i]));
    for (size_t i = 0; i < answer.campaigns.size(); ++i)
        rows.emplace_back(
            "CampRecord" + std::to_string(i + 1),
            Printable(answer.campaigns[i].code) + " " + Printable(answer.campaigns[i].text));

    for (const std::string& note : answer.notes) rows.emplace_back("note", Printable(note));

    size_t width = std::string("ApprovedCode").size();  // the same column with or without it
    for (const NamedText& row : rows) width = std::max(width, row.first.size());
    std::string text;
    for (const NamedText& row : rows)
        text += row.first + std::string(width + 2 - row.first.size(), ' ') + row.second + "\n";
    const std::string reason = DeclineReason(answer);
    if (!reason.empty()) text += "declined: " + Printable(reason) + "\n";
    return text;
}

nlohmann::ordered_json AnswerJson(const Answer& answer) {
    nlohmann::ordered_json json = nlohmann::ordered_json::object();
    json["transaction"] = answer.transaction;
    json["result"] = answer.result;
    json["meaning"] = ResultMeaning(answer.transaction, answer.result);
    json["exchange"] = ExchangeText(answer);
    std::string approvedCode;
    nlohmann::ordered_json request = nlohmann::ordered_json::object();
    for (const NamedText& field : answer.request) request[field.first] = field.second;
    json["request"] = request;
    nlohmann::ordered_json fields = nlohmann::ordered_json::object();
    // Without a completed exchange there is no decision: a script must not
    // read a failed connection as a decline.
    const bool completed = answer.result == QEL_RESULT_EXCHANGE_COMPLETED;
    for (const NamedText& field : answer.fields) {
        if (field.first == "ApprovedCode") {
            if (!completed) continue;
            approvedCode = field.second;
        }
        fields[field.first] = field.second;
    }
    if (answer.hasMessages) fields["messages"] = answer.messages;
    if (answer.hasCampaigns) {
        nlohmann::ordered_json campaigns = nlohmann::ordered_json::array();
        for (const Campaign& campaign : answer.campaigns)
            campaigns.push_back({{"code", campaign.code}, {"text", campaign.text}});
        fields["CampRecords"] = campaigns;
    }
    json["answer"] = fields;
    json["approved"] = ExitStatus(answer.result, approvedCode) == 0;
    const std::string reason = DeclineReason(answer);
    if (!reason.empty()) json["reason"] = reason;
    if (!answer.notes.empty()) json["notes"] = answer.notes;
    return json;
}

std::string AnswerJsonText(const Answer& answer) {
    return AnswerJson(answer).dump(-1, ' ', false,
                                   nlohmann::ordered_json::error_handler_t::replace);
}

int ExitStatus(int result, const std::string& approvedCode) {
    if (result != QEL_RESULT_EXCHANGE_COMPLETED) return 2;
    return approvedCode == "1" || approvedCode == "2" ? 0 : 1;
}

}  // namespace posctl
