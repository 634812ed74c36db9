// One table, both ways: the writer and the reader walk the same rows, and the
// kinds and groups that the older row types did not have (packed BCD, flags
// that follow from the rows sent, conditional and repeated groups) come out
// as the table says.
#include <gtest/gtest.h>

#include <cstring>
#include <string>
#include <vector>

#include "poscomm/framing/answer_reader.h"
#include "poscomm/framing/frame_writer.h"
#include "support/golden_frame.h"

namespace {

using poscomm::AnswerReader;
using poscomm::Blanks;
using poscomm::FrameShape;
using poscomm::FrameWriter;

// The buffers of one message; a record is a code, its terminator, a name and
// its terminator.
constexpr int kRecordSize = 7;
struct Sample {
    char* id;
    char* mid;
    char* flags;
    char* note;
    char* extra;
    char* count;
    char* code;  // the first record's
    char* name;
};
using F = poscomm::MessageField<Sample>;
using S = Sample;

// Flag 0 reports the note, flag 1 the extra text; flag 2 reports no row.
constexpr F::Condition kSent[] = {
    [](const Sample& s) { return s.note[0] != '\0'; },
    [](const Sample& s) { return s.extra[0] != '\0'; },
};
int Records(const Sample& s) {
    return s.count[0] - '0';
}

constexpr F kRecord[] = {
    F::Text("code", 1, &S::code),
    F::Text("name", 4, &S::name),
};
// The flagged rows in another order than their flags.
constexpr F kSample[] = {
    F::Marker("tag", "TV"),
    F::Number("id", 3, &S::id),
    F::PackedBCD("mid", 2, &S::mid),
    F::Flags("flags", 3, kSent, &S::flags),
    F::Flagged(F::Text("extra", 4, &S::extra), 1, kSent),
    F::Flagged(F::Text("note", 5, &S::note), 0, kSent),
    F::Number("count", 1, &S::count),
    F::Group("records", kRecord, nullptr, Records, kRecordSize),
};

static_assert(poscomm::FieldOffset(kSample, 3) == 7, "flags follow tag, id and mid");
static_assert(poscomm::FieldOffset(kSample, 1, 7) == 9, "offsets count from the start");
static_assert(poscomm::LayoutWidth(kRecord) == 5, "the widths add up");
static_assert(kSample[7].width == 5, "a group is as wide as one record");

struct Buffers {
    char id[4] = {};
    char mid[8] = {};  // room for a text too long for the field
    char flags[4] = {};
    char note[6] = {};
    char extra[5] = {};
    char count[2] = {};
    char records[3 * kRecordSize] = {};
    Sample View() { return {id, mid, flags, note, extra, count, records, records + 2}; }
};

std::string Written(const Sample& sample, int capacity = 64) {
    std::vector<unsigned char> buffer(static_cast<std::size_t>(capacity), 0xAA);
    FrameWriter writer(buffer.data(), capacity, FrameShape::LengthFramed);
    writer.Put(kSample, sample);
    const int length = writer.Finish();
    return std::string(buffer.begin(), buffer.begin() + length);
}

// Reads a table from a length-framed frame's payload into view; gives the
// position where reading stopped.
template <class Message, std::size_t N>
int ReadPayload(const std::string& frame, const poscomm::MessageField<Message> (&table)[N],
                const Message& view, Blanks blanks = Blanks::Trimmed) {
    AnswerReader reader(frame.data(), static_cast<int>(frame.size()));
    reader.MoveTo(poscomm::kFramePayloadOffset);
    poscomm::ReadMessage(reader, table, view, blanks);
    return reader.Position();
}

TEST(MessageField, OneTableWritesAFrameAndReadsItBack) {
    Buffers sent;
    std::strcpy(sent.id, "7");
    std::strcpy(sent.mid, "0A23");
    std::strcpy(sent.extra, "EX");
    std::strcpy(sent.count, "2");
    std::memcpy(sent.records, "A\0BCDE\0F\0GHIJ", 14);
    // No note: its flag is "N", and its row takes no bytes either way.
    const std::string frame = Written(sent.View());
    EXPECT_EQ(frame, golden::FramedWithLength(std::string("TV007\x0A\x23NYNEX  2ABCDEFGHIJ")));

    Buffers read;
    std::strcpy(read.note, "stale");  // an absent row leaves its buffer alone
    const int end = ReadPayload(frame, kSample, read.View());
    EXPECT_STREQ(read.id, "007");
    EXPECT_STREQ(read.mid, "0A23");
    EXPECT_STREQ(read.flags, "NYN");
    EXPECT_STREQ(read.extra, "EX");
    EXPECT_STREQ(read.note, "stale");
    EXPECT_STREQ(read.count, "2");
    EXPECT_EQ(std::string(read.records, 14), std::string("A\0BCDE\0F\0GHIJ", 14));
    EXPECT_EQ(end, static_cast<int>(frame.size()) - 2);  // ETX and LRC remain
}

// A listed group: record r lies in the buffer places[r], wherever that is; a
// null buffer is written as empty texts and passed over when read.
struct Listed {
    char* count;
    char* const* records;
};
using L = poscomm::MessageField<Listed>;
int ListedRecords(const Listed& l) {
    return l.count[0] - '0';
}
constexpr L kListedRecord[] = {
    L::CutToWidth(L::At(L::Text("code", 1, nullptr), 0)),  // the name follows it
    L::At(L::Text("name", 4, nullptr), 1),
};
constexpr L kListed[] = {
    L::Number("count", 1, &Listed::count),
    L::Listed("records", kListedRecord, &Listed::records, nullptr, ListedRecords),
};

TEST(MessageField, AListedGroupTakesEachRecordFromItsOwnBuffer) {
    char count[2] = "3";
    char first[6] = "ABCDE", third[6] = "FGH";
    char* const sent[] = {first, nullptr, third};
    std::vector<unsigned char> buffer(64, 0xAA);
    FrameWriter writer(buffer.data(), 64, FrameShape::LengthFramed);
    writer.Put(kListed, Listed{count, sent});
    const std::string frame(buffer.begin(), buffer.begin() + writer.Finish());
    EXPECT_EQ(frame, golden::FramedWithLength("3ABCDE     FGH  "));

    char readCount[2] = {}, one[7], two[7], three[7];
    for (char* out : {one, two, three}) std::memset(out, 'Z', 7);
    char* const read[] = {one, nullptr, three};
    const int end = ReadPayload(frame, kListed, Listed{readCount, read}, Blanks::Kept);
    EXPECT_EQ(std::string(one, 7), std::string("ABCDE\0Z", 7));
    EXPECT_EQ(std::string(two, 7), "ZZZZZZZ");
    EXPECT_EQ(std::string(three, 7), std::string("FGH  \0Z", 7));
    EXPECT_EQ(end, static_cast<int>(frame.size()) - 2);
}

TEST(MessageField, FlagsReadDecideWhichRowsFollow) {
    // Both flagged rows are present, note first by its flag but behind extra
    // on the wire; no records.
    const std::string frame = golden::FramedWithLength(std::string("TV001\x12\x34YYNWXYZHELLO0"));
    Buffers read;
    ReadPayload(frame, kSample, read.View());
    EXPECT_STREQ(read.mid, "1234");
    EXPECT_STREQ(read.extra, "WXYZ");
    EXPECT_STREQ(read.note, "HELLO");
    EXPECT_STREQ(read.count, "0");
    EXPECT_STREQ(read.records, "");
}

}  // namespace
