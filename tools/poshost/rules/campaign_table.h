#ifndef POSHOST_CAMPAIGN_TABLE_H
#define POSHOST_CAMPAIGN_TABLE_H

// The campaigns (KOI) that apply to each card: up to nine records of a
// one-character code and a text. Texts may hold the national letters in
// UTF-8; the host sends them in its seven-bit forms.

#include <map>
#include <string>
#include <vector>

namespace poshost {

struct Campaign {
    std::string code;  // one character
    std::string text;  // UTF-8
};

class CampaignTable {
  public:
    // The built-in table of the documented test cards.
    CampaignTable();
    // {"cards": {"<card number>": [{"code": "A", "text": "..."}, ...]}}
    // replaces the built-in table; false with a reason.
    bool LoadFile(const std::string& path, std::string& error);

    // Empty when the card has no campaigns.
    std::vector<Campaign> For(const std::string& ccno) const;

  private:
    std::map<std::string, std::vector<Campaign>> cards_;
};

// UTF-8 text to the host's seven-bit national characters (Ş -> "@" and so
// on); other non-ASCII characters become "?".
std::string ToSevenBit(const std::string& utf8);

}  // namespace poshost

#endif
