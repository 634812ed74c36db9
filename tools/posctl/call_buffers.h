#ifndef POSCTL_CALL_BUFFERS_H
#define POSCTL_CALL_BUFFERS_H

// The character buffers that one export call reads and writes. Every buffer
// is far larger than the library's minimum for it and zero-filled, and is
// wiped when it is released, since inputs and answers carry card data.

#include <array>
#include <cstddef>
#include <string>
#include <vector>

namespace posctl {

// Overwrites a text in place in a way the compiler cannot remove.
void WipeText(std::string& text);

class TextBuffer {
  public:
    static constexpr size_t kRoom = 256;

    // A zero-filled buffer of at least `minimum` bytes (never below kRoom)
    // that holds `initial`.
    explicit TextBuffer(const std::string& initial = std::string(), size_t minimum = kRoom);
    ~TextBuffer();
    TextBuffer(const TextBuffer&) = delete;
    TextBuffer& operator=(const TextBuffer&) = delete;

    char* data() { return bytes_.data(); }
    // The text up to the first zero byte (the buffer always ends with one).
    std::string Text() const;

  private:
    std::vector<char> bytes_;
};

// What the caller supplies, as texts; unused members stay empty.
struct TransactionInput {
    std::string ccno, expdate, cvc, amount, currency, authcode, hostlogkey, orderid, reqno,
        instnumber, multpoint, extpoint, koicode, extfield, vftcode, trancode;
    ~TransactionInput();
};

// Host and terminal settings, and how to show the answer.
struct ConnectionSettings {
    std::string host, port, mid, tid, ownip;
    bool json = false;
    ~ConnectionSettings();
};

// One call's buffers: writable copies of the inputs (the library trims some
// of them in place) and the outputs, all named as the exports name them.
struct CallBuffers {
    static constexpr size_t kTextRoom = 4096;  // ResponseText: 101 or 2046 at the least
    static constexpr size_t kMessages = 4;
    static constexpr size_t kCampRecords = 10;

    CallBuffers(const ConnectionSettings& settings, const TransactionInput& input);

    // inputs
    TextBuffer ownip, hostip, port, mid, tid;
    TextBuffer ccno, expdate, cvc, amount, CurrencyCode, trancode, orderid, reqno, multpoint,
        extpoint, koicode, extField, vftcode;
    // in/out
    TextBuffer authcode, hostlogkey, instnumber;
    // outputs
    TextBuffer ApprovedCode, ResponseText, ResponseCode, InstNumber, InstAmount, Point, PointTL,
        TPPoint, TPPointTL, extReply, VFTAmount, VFTRate, VFTDayCount, CampMessageCount;
    std::array<TextBuffer, kMessages> message;
    std::array<TextBuffer, kCampRecords> CampRecord;
    TextBuffer empty;  // for parameters that are passed as empty texts
};

}  // namespace posctl

#endif
