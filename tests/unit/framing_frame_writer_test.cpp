// The one request writer: each kind and overflow rule, the two frame shapes,
// and the wipe when a frame does not fit its buffer.
#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "poscomm/framing/frame_writer.h"
#include "support/golden_frame.h"

namespace {

using poscomm::FrameShape;
using poscomm::FrameWriter;

// The members are general slots that each table binds as it needs, so a name such as amount may
// feed a raw or a cut row. What null means depends on the row: a number becomes zeros, a text
// blanks, a When row may drop out, and a Bytes row refuses the frame.
struct Values {
    const char* tag;
    const char* amount;
    const char* name;
    const char* extra;
};

using F = poscomm::MessageField<const Values>;
using V = Values;

constexpr F kSample[] = {
    F::Marker("marker", "TV"),
    F::Number("amount", 6, &V::amount),
    F::Text("name", 5, &V::name),
    F::When(F::Text("extra", 3, &V::extra), [](const V& v) { return v.extra != nullptr; }),
};
// The sum is 2 + 6 + 5 + 3, so the conditional row counts in full even though it may be left out
// of a frame.
static_assert(poscomm::LayoutWidth(kSample) == 16, "the widths add up");

using golden::Framed;

// The frame written into a buffer of capacity bytes full of 0xAA; every byte
// behind the frame must come back zero.
template <std::size_t N>
std::string Write(const F (&fields)[N], const Values& values, FrameShape shape, int capacity = 64) {
    // The 0xAA fill makes untouched bytes visible, so the writer itself must have zeroed them.
    std::vector<unsigned char> buffer(static_cast<std::size_t>(capacity), 0xAA);
    FrameWriter writer(buffer.data(), capacity, shape);
    writer.Put(fields, values);
    const int length = writer.Finish();
    // A refused frame has length 0, so this loop then covers the whole buffer and checks the wipe
    // as well.
    for (std::size_t i = static_cast<std::size_t>(length); i < buffer.size(); ++i) {
        if (buffer[i] != 0) {
            ADD_FAILURE() << "byte " << i << " behind the frame is not zero";
            break;
        }
    }
    return std::string(buffer.begin(), buffer.begin() + length);
}

TEST(FrameWriter, PadsEachKindAndLeavesANullOptionalOut) {
    EXPECT_EQ(Write(kSample, {nullptr, "1500", "AB", nullptr}, FrameShape::Bare),
              Framed("TV001500AB   "));
    EXPECT_EQ(Write(kSample, {nullptr, nullptr, nullptr, "X"}, FrameShape::Bare),
              Framed("TV000000     X  "));
}

TEST(FrameWriter, AlignsRightAndCopiesBytesZerosIncluded) {
    FrameWriter writer(nullptr, 0, FrameShape::Bare);  // no buffer: nothing fits
    EXPECT_EQ(writer.Finish(), 0);
    constexpr F kAligned[] = {
        F::RightAligned("version", 5, &V::tag),
        F::Bytes("raw", 2, &V::amount),
    };
    // The raw row copies its two bytes by width, so the leading zero byte does not end it. The
    // expected text needs its explicit length of 7 for the same reason.
    EXPECT_EQ(Write(kAligned, {"2.3", "\0z", nullptr, nullptr}, FrameShape::Bare),
              Framed(std::string("  2.3\0z", 7)));
    EXPECT_EQ(Write(kAligned, {"2.3", nullptr, nullptr, nullptr}, FrameShape::Bare), "");
}

TEST(FrameWriter, CountsTheWholeFrameInTheLengthField) {
    // The 22 counts STX, "SS", the four digits themselves, 13 payload bytes, ETX and LRC: 1 + 2 +
    // 4 + 13 + 2.
    EXPECT_EQ(Write(kSample, {nullptr, "7", "N", nullptr}, FrameShape::LengthFramed),
              Framed("SS0022TV000007N    "));
}

TEST(FrameWriter, AppliesEachRowsRuleToALongerText) {
    constexpr F kRules[] = {
        F::Text("refused", 2, &V::tag),
        F::CutToWidth(F::Text("cut", 2, &V::amount)),
        F::WrittenWhole(F::Number("whole", 2, &V::name)),
        F::Variable("variable", &V::extra),
    };
    // "CDE" is cut to "CD", while "12345" goes out whole despite its width of 2.
    EXPECT_EQ(Write(kRules, {"AB", "CDE", "12345", "XYZ"}, FrameShape::Bare),
              Framed("ABCD12345XYZ"));
    EXPECT_EQ(Write(kRules, {"ABC", "C", "1", ""}, FrameShape::Bare), "");  // refused, wiped
}

TEST(FrameWriter, WipesAFrameThatDoesNotFitAndKeepsOneThatJustFits) {
    const Values values{nullptr, "1", "A", "XYZ"};
    const std::string whole = Framed("TV000001A    XYZ");
    EXPECT_EQ(Write(kSample, values, FrameShape::Bare, static_cast<int>(whole.size())), whole);
    // One byte too few gives no frame at all, not a shortened one.
    EXPECT_EQ(Write(kSample, values, FrameShape::Bare, static_cast<int>(whole.size()) - 1), "");
    EXPECT_EQ(Write(kSample, values, FrameShape::Bare, 0), "");
}

}  // namespace
