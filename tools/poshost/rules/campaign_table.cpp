#include "tools/poshost/rules/campaign_table.h"

#include <fstream>
#include <nlohmann/json.hpp>

namespace poshost {
namespace {

// The national letters and the seven-bit characters that stand for them.
struct SevenBitLetter {
    const char* utf8;
    char sevenBit;
};
const SevenBitLetter kLetters[] = {
    {"\xC3\x9C", '"'},   // U with diaeresis
    {"\xC3\x96", '#'},   // O with diaeresis
    {"\xC4\xB0", '$'},   // capital I with dot
    {"\xC5\x9E", '@'},   // S with cedilla
    {"\xC3\x87", '['},   // C with cedilla
    {"\xC3\xBC", '\\'},  // u with diaeresis
    {"\xC4\x9E", ']'},   // G with breve
    {"\xC4\xB1", '`'},   // dotless i
    {"\xC3\xA7", '{'},   // c with cedilla
    {"\xC5\x9F", '|'},   // s with cedilla
    {"\xC4\x9F", '}'},   // g with breve
    {"\xC3\xB6", '~'},   // o with diaeresis
};

std::vector<Campaign> Records(int count, const char* theme) {
    static const char* const kTexts[] = {
        "%s: 3 EXTRA INSTALMENTS ON ELECTRONICS",
        "%s: DOUBLE POINTS AT PARTNER FUEL STATIONS",
        "%s: 10 PERCENT BACK ON BOOKS",
        "%s: FREE DELIVERY ON GROCERIES",
        "%s: 5 PERCENT OFF AT PARTNER PHARMACIES",
        "%s: DEFERRED FIRST INSTALMENT ON TRAVEL",
        "%s: CINEMA TICKETS TWO FOR ONE",
        "%s: 20 PERCENT OFF AT PARTNER RESTAURANTS",
        "%s: NO FEE ON CASH ADVANCE THIS MONTH",
    };
    std::vector<Campaign> records;
    for (int i = 0; i < count && i < 9; ++i) {
        char text[160];
        std::snprintf(text, sizeof text, kTexts[i], theme);
        records.push_back({std::string(1, static_cast<char>('A' + i)), text});
    }
    return records;
}

}  // namespace

CampaignTable::CampaignTable() {
    cards_["4938410000003004"] = Records(3,
                                         "\xC5\x9E"
                                         "UBAT KAMPANYASI");  // national S
    cards_["4938410000003095"] = Records(9, "KAMPANYA");
    cards_["4938410000000018"] = {{"K",
                                   "KAMPANYA: PARTNER MA\xC4\x9E"
                                   "AZALARDA %10 \xC4\xB0NDİRİM"}};
}

bool CampaignTable::LoadFile(const std::string& path, std::string& error) {
    std::ifstream in(path);
    if (!in) {
        error = "cannot read " + path;
        return false;
    }
    nlohmann::json document = nlohmann::json::parse(in, nullptr, false);
    if (document.is_discarded() || !document.is_object() || !document.contains("cards") ||
        !document.at("cards").is_object()) {
        error = path + " is not a campaign table ({\"cards\": {...}})";
        return false;
    }
    std::map<std::string, std::vector<Campaign>> cards;
    try {
        for (const auto& [card, list] : document.at("cards").items()) {
            std::vector<Campaign> records;
            for (const auto& entry : list)
                records.push_back({entry.value("code", "A").substr(0, 1), entry.value("text", "")});
            if (records.size() > 9) {
                error = "at most nine campaigns per card";
                return false;
            }
            cards[card] = records;
        }
    } catch (const nlohmann::json::exception& e) {
        error = e.what();
        return false;
    }
    cards_ = cards;
    return true;
}

std::vector<Campaign> CampaignTable::For(const std::string& ccno) const {
    auto found = cards_.find(ccno);
    return found == cards_.end() ? std::vector<Campaign>() : found->second;
}

std::string ToSevenBit(const std::string& utf8) {
    std::string out;
    for (std::size_t i = 0; i < utf8.size();) {
        const unsigned char c = static_cast<unsigned char>(utf8[i]);
        if (c < 0x80) {
            out += static_cast<char>(c);
            ++i;
            continue;
        }
        bool known = false;
        for (const SevenBitLetter& letter : kLetters) {
            const std::size_t n = std::char_traits<char>::length(letter.utf8);
            if (utf8.compare(i, n, letter.utf8) == 0) {
                out += letter.sevenBit;
                i += n;
                known = true;
                break;
            }
        }
        if (known) continue;
        // Any other character: skip its continuation bytes.
        out += '?';
        ++i;
        while (i < utf8.size() && (static_cast<unsigned char>(utf8[i]) & 0xC0) == 0x80) ++i;
    }
    return out;
}

}  // namespace poshost
