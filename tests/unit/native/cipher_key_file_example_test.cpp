// The example key file that ships in docs/ gives all three values.

#include <gtest/gtest.h>

#include <string>

#include "poscomm/cipher/library_keys.h"

namespace poscomm {
namespace {

TEST(KeyFileExample, GivesAllThreeValuesInTheirForms) {
    std::string here = __FILE__;  // .../tests/unit/native/this file
    std::string root = here.substr(0, here.rfind("/tests/unit/native/"));
    KeySettings settings = ReadKeyFile(root + "/docs/poscomm.keys.example");
    LibraryKeys keys = settings.View();
    EXPECT_NE(keys.cipherPhrase24, nullptr);
    EXPECT_NE(keys.cipherPhrase12, nullptr);
    EXPECT_NE(keys.envelopeDefaultKey, nullptr);
}

}  // namespace
}  // namespace poscomm
