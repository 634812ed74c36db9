#include "tools/poshost/rules/truncated_answer.h"

#include <cstring>

#include "tools/poshost/wire/frame_bytes.h"
#include "tools/poshost/wire/frame_cipher.h"
#include "tools/poshost/wire/length_frame.h"
#include "tools/poshost/wire/secure_wipe.h"

namespace poshost {
namespace {

// Whole blocks of both ciphers (8 and 12 bytes): a cut here leaves every
// block that arrived whole.
constexpr std::size_t kBlock = 24;

// The frame's length: from an "SS" header, else up to the end marker and
// the LRC behind it; 0 when neither is there.
std::size_t FrameLength(const unsigned char* frame) {
    const char* text = reinterpret_cast<const char*>(frame);
    if (HasLengthTag(text, kCipherFrame)) {
        std::size_t length = 0;
        return ReadLengthField(text, kCipherFrame, length) && length <= kCipherFrame ? length : 0;
    }
    for (std::size_t i = 1; i + 1 < kCipherFrame; ++i)
        if (frame[i] == kETX) return i + 2;
    return 0;
}

// Whether the terminal's frame check holds on `frame` (kWireCapacity bytes,
// zero behind the cipher frame): the LRC over the length that an "SS"
// header gives, else up to the first end marker.
bool FrameCheckHolds(const unsigned char* frame) {
    if (HasLengthTag(reinterpret_cast<const char*>(frame), kCipherFrame)) {
        const std::size_t length = FrameLength(frame);
        return length >= 3 && ComputeLRC(frame + 1, length - 2) == frame[length - 1];
    }
    return CheckLRCToEnd(frame + 1, kCipherFrame);
}

}  // namespace

std::string TruncatedAnswer(const std::string& wire, const DecodedRequest& request) {
    if (request.mode == "envelope" || wire.size() != kCipherFrame)
        return wire.substr(0, wire.size() / 2);

    unsigned char plain[kWireCapacity] = {};
    std::memcpy(plain, wire.data(), kCipherFrame);
    DecipherMessage(request.keyText, plain);
    const std::size_t length = FrameLength(plain);
    SecureWipe(plain, sizeof plain);

    // Whether the terminal's check fails on the first `cut` bytes, the rest
    // of its frame zero.
    const auto checkFails = [&](std::size_t cut) {
        unsigned char seen[kWireCapacity] = {};
        std::memcpy(seen, wire.data(), cut);
        DecipherMessage(request.keyText, seen);
        const bool holds = FrameCheckHolds(seen);
        SecureWipe(seen, sizeof seen);
        return !holds;
    };
    // At a whole block at or below half the message, a block earlier while
    // the check still holds; a short message has one or two such blocks, and
    // when the check holds on each of them (once in 256 for one), at the
    // last byte before the frame's end where it fails.
    std::size_t cut = (length / 2) / kBlock * kBlock;
    if (cut < kBlock) cut = kBlock;
    for (; cut >= kBlock; cut -= kBlock)
        if (checkFails(cut)) return wire.substr(0, cut);
    const std::size_t end = length > 1 && length <= kCipherFrame ? length - 1 : kBlock;
    for (cut = end; cut > 0; --cut)
        if (checkFails(cut)) return wire.substr(0, cut);
    return wire.substr(0, kBlock);
}

}  // namespace poshost
