/*
 * Pins the version text: one blank and five characters.
 */
#include "poscomm/api/version_text.h"

#include <gtest/gtest.h>

#include <cstring>

TEST(VersionText, IsTheVersionLeftPaddedToSixCharacters) {
    EXPECT_STREQ(poscomm::VersionText(), " 2.3.4");
}
