// The merchants' envelope keys from the command line and from a key file;
// a refused entry's reason never repeats its key text.

#include "tools/poshost/wire/envelope_keys.h"

#include <gtest/gtest.h>

#include <cstdio>
#include <fstream>

namespace {

TEST(PoshostEnvelopeKeys, TakesMidEqualsKeyTextEntries) {
    struct Case {
        const char* entry;
        bool accepted;
    };
    // Blanks around the merchant id and the key text are tolerated; the id must be ten digits and
    // the text must not be empty.
    const Case cases[] = {
        {"1234567890=12,34,56,78,90,12,34,56", true},
        {" 1234567890 = SECRET-KEY ", true},
        {"123456789=SECRET-KEY", false},   // nine digits
        {"12345678AB=SECRET-KEY", false},  // not digits
        {"1234567890=", false},
        {"SECRET-KEY", false},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.entry);
        poshost::KeyConfig keys;
        std::string error;
        EXPECT_EQ(poshost::AddEnvelopeKey(c.entry, keys, error), c.accepted);
        // A refused entry must leave the map as it was.
        EXPECT_EQ(keys.envelopeKeys.size(), c.accepted ? 1u : 0u);
        // The key texts contain SECRET, so this search shows whether the reason repeats them.
        EXPECT_EQ(error.find("SECRET"), std::string::npos);
    }
}

TEST(PoshostEnvelopeKeys, ReadsAKeyFile) {
    const std::string path = ::testing::TempDir() + "poshost_envelope_keys.txt";
    {
        // The end of the block closes the stream, which writes the file out before it is read.
        std::ofstream out(path);
        out << "# merchant keys\n\n1234567890=11,22\n1234567890=33,44\n0000000001=55,66\n";
    }
    poshost::KeyConfig keys;
    std::string error;
    ASSERT_TRUE(poshost::LoadEnvelopeKeyFile(path, keys, error)) << error;
    // Two lines for one merchant are both kept; the later does not replace the earlier.
    EXPECT_EQ(keys.envelopeKeys.count("1234567890"), 2u);
    EXPECT_EQ(keys.envelopeKeys.find("0000000001")->second, "55,66");
    {
        // Opening the file again empties it, so the broken entry is its second line.
        std::ofstream out(path);
        out << "1234567890=11,22\nbroken-SECRET\n";
    }
    EXPECT_FALSE(poshost::LoadEnvelopeKeyFile(path, keys, error));
    EXPECT_NE(error.find("line 2"), std::string::npos);
    EXPECT_EQ(error.find("SECRET"), std::string::npos);
    std::remove(path.c_str());
}

}  // namespace
