/*
 * Checks the bounded copies and the in-place text helpers on buffers pre-filled with '#'. The copy
 * tests compare the bytes past the terminator as well, so a copy that writes one byte too many
 * fails. The padding, stripping and blank tests load a text into such a buffer, run the helper on
 * it and compare the result as a C string.
 */
#include <gtest/gtest.h>

#include <cstring>
#include <string>

#include "poscomm/util/util.h"

namespace {

// Every buffer starts filled with '#' so that a byte written too far shows.
struct Buffer {
    char bytes[200];
    Buffer() { std::memset(bytes, '#', sizeof bytes); }
    // Delegates to the filling constructor first, so the bytes behind text's terminator remain
    // '#'. The text must fit in 200 bytes with its terminator.
    explicit Buffer(const char* text) : Buffer() { std::strcpy(bytes, text); }
};

TEST(CopyN, CopiesExactlyCountBytesAndATerminator) {
    Buffer out;
    poscomm::CopyN(out.bytes, "ABCDEF", 4);
    // Six bytes are compared: the four copied, the terminator, and one '#' that must be untouched.
    // The explicit length keeps the embedded zero in the comparison.
    EXPECT_EQ(std::string(out.bytes, 6), std::string("ABCD\0#", 6));

    // A field of a received frame may hold zero bytes; they are copied too.
    const char field[] = {'1', '\0', '2'};
    Buffer fieldOut;
    poscomm::CopyN(fieldOut.bytes, field, 3);
    // The literal is split after \0 because \02 would be read as one octal escape.
    EXPECT_EQ(std::string(fieldOut.bytes, 5), std::string("1\0"
                                                          "2\0#",
                                                          5));
}

TEST(CopyBounded, CutsAtTheLimit) {
    const std::string longText(150, 'x');
    struct Case {
        const char* source;
        size_t limit;
        std::string written;  // including the terminator
    };
    // The limit counts characters without the terminator: 150 characters at limit 100 put the
    // terminator at index 100, and limit 0 still writes one.
    const Case cases[] = {
        {longText.c_str(), 100, std::string(100, 'x') + '\0' + '#'},
        {"ABC", 3, std::string("ABC\0#", 5)},
        {"ABC", 10, std::string("ABC\0#", 5)},
        {"", 4, std::string("\0#", 2)},
        {"ABC", 0, std::string("\0#", 2)},
    };
    for (const Case& c : cases) {
        Buffer out;
        poscomm::CopyBounded(out.bytes, c.source, c.limit);
        EXPECT_EQ(std::string(out.bytes, c.written.size()), c.written) << c.limit;
    }
}

TEST(CopyNAndCopyBounded, NullSourceWritesTheEmptyText) {
    Buffer a, b;
    poscomm::CopyN(a.bytes, nullptr, 5);
    poscomm::CopyBounded(b.bytes, nullptr, 5);
    EXPECT_EQ(std::string(a.bytes, 2), std::string("\0#", 2));
    EXPECT_EQ(std::string(b.bytes, 2), std::string("\0#", 2));
}

struct PadCase {
    const char* text;
    size_t width;
    char fill;
    // True runs PadLeft, false runs PadRight.
    bool left;
    const char* result;
};

// Padding does not cut: "1234567" at width 6 keeps its seven digits.
constexpr PadCase kPadCases[] = {
    {"123", 6, '0', true, "000123"},    {"AB", 4, ' ', false, "AB  "},
    {"123456", 6, '0', true, "123456"}, {"1234567", 6, '0', true, "1234567"},
    {"ABCDE", 4, ' ', false, "ABCDE"},  {"", 3, '0', true, "000"},
    {"", 2, ' ', false, "  "},          {"7", 0, '0', true, "7"},
};

TEST(Padding, FillsUpToTheWidthOnly) {
    for (const PadCase& c : kPadCases) {
        Buffer buffer(c.text);
        (c.left ? poscomm::PadLeft : poscomm::PadRight)(buffer.bytes, c.width, c.fill);
        EXPECT_STREQ(buffer.bytes, c.result) << '"' << c.text << "\" to " << c.width;
    }
}

struct TextCase {
    const char* text;
    const char* result;
};

// A text of zeros alone keeps its last one, while an empty text stays empty.
TEST(StripLeading, RemovesTheLeadingFillButKeepsAZero) {
    const TextCase cases[] = {
        {"0000", "0"}, {"00120", "120"}, {"", ""}, {"120", "120"}, {"0", "0"}, {"1000", "1000"},
    };
    for (const TextCase& c : cases) {
        Buffer buffer(c.text);
        poscomm::StripLeading(buffer.bytes, '0');
        EXPECT_STREQ(buffer.bytes, c.result) << '"' << c.text << '"';
    }
    // With a blank as the fill, only the front is stripped.
    Buffer blanks("  AB ");
    poscomm::StripLeading(blanks.bytes, ' ');
    EXPECT_STREQ(blanks.bytes, "AB ");
}

TEST(NormaliseBlanks, TrimsAndShortensInnerRuns) {
    const TextCase cases[] = {
        {"  A   B ", "A B"}, {"A B", "A B"},        {"   ", ""},          {"", ""},
        {"AB", "AB"},        {" A  B  C", "A B C"}, {"A\t\tB", "A\t\tB"},
    };
    for (const TextCase& c : cases) {
        Buffer buffer(c.text);
        poscomm::NormaliseBlanks(buffer.bytes);
        EXPECT_STREQ(buffer.bytes, c.result) << '"' << c.text << '"';
    }
    // Null must be accepted; returning at all is the check.
    poscomm::NormaliseBlanks(nullptr);
}

TEST(TrimBlanks, RemovesBlanksAtBothEndsOnly) {
    const TextCase cases[] = {
        {"  APPROVED  ", "APPROVED"},
        // Blanks are spaces; tabs and line ends are text.
        {"\t\r\nA B\r\n", "\t\r\nA B\r\n"},
        {" \tA\t ", "\tA\t"},
        {"    ", ""},
        {"", ""},
        {"A", "A"},
        {"A  B", "A  B"},
    };
    for (const TextCase& c : cases) {
        Buffer buffer(c.text);
        poscomm::TrimBlanks(buffer.bytes);
        EXPECT_STREQ(buffer.bytes, c.result) << '"' << c.text << '"';
    }
    poscomm::TrimBlanks(nullptr);
}

}  // namespace
