/*
 * Pins the version text at six characters, blank-padded in front.
 */
#include <gtest/gtest.h>

#include <cstring>

#include "poscomm/api/version_text.h"

TEST(VersionText, IsTheVersionLeftPaddedToSixCharacters) {
    EXPECT_STREQ(poscomm::VersionText(), " 2.3.4");
}
