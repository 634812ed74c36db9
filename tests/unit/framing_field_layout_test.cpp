/*
 * Checks the offsets and total width of a sample field table at compile time, then reads three of
 * its fields from a fixed frame through AnswerReader at those offsets. The order of the rows alone
 * decides where a field lies.
 */
#include <gtest/gtest.h>

#include <string>

#include "poscomm/framing/answer_reader.h"
#include "poscomm/framing/field_layout.h"

namespace {

using poscomm::FieldKind;
using poscomm::FieldLayout;

constexpr FieldLayout kSample[] = {
    {"tag", 3, FieldKind::Marker},
    {"amount", 6, FieldKind::Number},
    {"name", 5, FieldKind::Text},
    {"raw", 2, FieldKind::Bytes},
};
static_assert(poscomm::FieldOffset(kSample, 2) == 9, "name follows tag and amount");
static_assert(poscomm::FieldOffset(kSample, 1, 7) == 10, "offsets count from the start");
static_assert(poscomm::LayoutWidth(kSample) == 16, "the widths add up");

TEST(FieldLayout, ReadsAFieldBackAtItsOffset) {
    const char frame[] = "TAG001500 AB  \0z";
    // sizeof gives 17 with the terminator; a length from strlen would end at the zero byte at
    // offset 14, inside the last field.
    const poscomm::AnswerReader reader(frame, sizeof frame);
    char out[16];
    reader.Read(poscomm::FieldOffset(kSample, 1), kSample[1], out);
    EXPECT_STREQ(out, "001500");
    reader.Read(poscomm::FieldOffset(kSample, 2), kSample[2], out);
    EXPECT_STREQ(out, "AB");
    reader.Read(poscomm::FieldOffset(kSample, 3), kSample[3], out);
    EXPECT_EQ(std::string(out, 3), std::string("\0z\0", 3));
}

}  // namespace
