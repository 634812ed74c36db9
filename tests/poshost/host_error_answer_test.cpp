// The host's error answer against frames written by hand from its layout.
#include "tools/poshost/messages/host_error_answer.h"

#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "support/golden_frame.h"

namespace {

std::string Padded(const std::string& text, size_t width) {
    return text + std::string(width - text.size(), ' ');
}

const std::string kLong(120, 'x');
const std::string kEntry1 = "0012" + Padded("CARD NOT ALLOWED", 120);
const std::string kEntry2 = "12  " + Padded("  SYSTEM BUSY", 120);
const std::string kEntry3 = "0099" + Padded("TRY AGAIN LATER", 120);
const std::string kEntry4 = "ABCD" + kLong;

TEST(PoshostHostErrorAnswer, WritesTheEntriesThatHaveATextWithTheirFlags) {
    struct Case {
        std::vector<poshost::HostErrorEntry> entries;
        std::string frame;
    };
    const Case cases[] = {
        {{{"0012", "CARD NOT ALLOWED"}}, golden::HostErrorAnswer("0147", "YNNNNNNN", kEntry1)},
        // Codes and texts are cut to their widths; a fifth entry has no place.
        {{{"0012", "CARD NOT ALLOWED"},
          {"12", "  SYSTEM BUSY"},
          {"0099", "TRY AGAIN LATER"},
          {"ABCDEF", kLong + "cut"},
          {"0005", "FIFTH"}},
         golden::HostErrorAnswer("0519", "YYYYNNNN", kEntry1 + kEntry2 + kEntry3 + kEntry4)},
        // An entry without a text does not go out, even with a code.
        {{{"0001", ""}, {"0002", "TRY AGAIN LATER"}},
         golden::HostErrorAnswer("0147", "NYNNNNNN", "0002" + Padded("TRY AGAIN LATER", 120))},
        {{}, golden::HostErrorAnswer("0023", "NNNNNNNN", "")},
    };
    for (const Case& c : cases) {
        EXPECT_EQ(poshost::BuildHostErrorAnswer(c.entries), c.frame) << c.frame.substr(13, 8);
    }
}

}  // namespace
