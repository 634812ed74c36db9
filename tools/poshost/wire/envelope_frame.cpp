/*
 * Takes a received envelope apart and builds one to send, around a block of kCipherFrame bytes. On
 * the way in, ReadEnvelope checks the lengths and copies out the merchant id and the block, and
 * OpenEnvelope then picks the key by that merchant id and deciphers. SealEnvelope goes the other
 * way in one call, from plain block to finished frame.
 */
#include "tools/poshost/wire/envelope_frame.h"

#include <cstdio>
#include <cstring>

#include "tools/poshost/wire/frame_bytes.h"
#include "tools/poshost/wire/secure_wipe.h"

namespace poshost {
namespace {

// The fields in front of the block, as {offset, width}; the table above in
// envelope_frame.h.
struct EnvelopeField {
    std::size_t at;
    // Bytes on the wire, not digits: the merchant id takes 5 for its ten digits.
    std::size_t width;
};
constexpr EnvelopeField kFrameLength = {3, 4};
constexpr EnvelopeField kMarker = {7, 7};
constexpr EnvelopeField kFormatVersion = {14, 1};
constexpr EnvelopeField kFlags = {15, 8};
constexpr EnvelopeField kMid = {23, 5};
constexpr EnvelopeField kBlockLength = {28, 2};
constexpr std::size_t kBlockAt = 30;
constexpr std::size_t kVersionWidth = 12;
constexpr std::size_t kTrailer = 2;  // ETX, LRC
// ReadEnvelope goes by these offsets while SealEnvelope appends the fields in turn; a gap here
// would make the two disagree.
static_assert(kMarker.at + kMarker.width == kFormatVersion.at &&
                  kFormatVersion.at + kFormatVersion.width == kFlags.at &&
                  kFlags.at + kFlags.width == kMid.at && kMid.at + kMid.width == kBlockLength.at &&
                  kBlockLength.at + kBlockLength.width == kBlockAt,
              "the envelope's fields follow each other");

constexpr char kMarkerText[] = "ENCTRVX";
constexpr std::size_t kMidDigits = 2 * kMid.width;
constexpr std::size_t kKeyTextLimit = 99;     // the terminal cuts a longer key text
constexpr std::size_t kBlockCapacity = 2048;  // the terminal's area for the block

// Two hex digits a byte, capitals, first digit in the high half.
std::string Unpacked(const std::string& wire, const EnvelopeField& field) {
    std::string digits;
    for (std::size_t i = 0; i < field.width; ++i) {
        char pair[3];
        std::snprintf(pair, sizeof pair, "%02X", static_cast<unsigned char>(wire[field.at + i]));
        digits += pair;
    }
    return digits;
}

// Decimal digits, two a byte (every digit is a decimal one here).
std::string Packed(const std::string& digits) {
    std::string bytes;
    for (std::size_t i = 0; i + 1 < digits.size(); i += 2)
        bytes += static_cast<char>((digits[i] - '0') << 4 | (digits[i + 1] - '0'));
    return bytes;
}

// The value of the leading decimal digits, as the terminal reads the block
// length (a hex digit A-F ends the number).
std::size_t LeadingNumber(const std::string& digits) {
    // "1056" gives 1056, "10A6" gives 10 and "A000" gives 0.
    std::size_t value = 0;
    for (char c : digits) {
        if (c < '0' || c > '9') break;
        value = value * 10 + static_cast<std::size_t>(c - '0');
    }
    return value;
}

// Going through c_str ends the key at its first NUL character, before the limit is applied.
std::string KeyForCipher(const std::string& keyText) {
    return std::string(keyText.c_str()).substr(0, kKeyTextLimit);
}

}  // namespace

EnvelopeContents::~EnvelopeContents() {
    SecureWipe(block, sizeof block);
}

bool ReadEnvelope(const std::string& wire, EnvelopeContents& contents, std::string& error) {
    const std::size_t count = wire.size();
    if (count < kMarker.at) {
        error = "an envelope of " + std::to_string(count) + " bytes";
        return false;
    }
    const std::string lengthText = wire.substr(kFrameLength.at, kFrameLength.width);
    if (!IsDigits(lengthText)) {
        error = "the envelope's length field is not four digits";
        return false;
    }
    // Four digits cannot overflow stoul, and a frame above 9999 bytes can never match.
    if (std::stoul(lengthText) != count) {
        error = "the envelope's length field says " + lengthText + " for " + std::to_string(count) +
                " bytes";
        return false;
    }
    if (count < kBlockAt) {
        error = "an envelope of " + std::to_string(count) + " bytes";
        return false;
    }
    // With at least kBlockAt bytes present, the fixed fields can be read and count - kBlockAt
    // cannot wrap.
    contents.mid = Unpacked(wire, kMid);
    const std::size_t blockLength = LeadingNumber(Unpacked(wire, kBlockLength));
    if (blockLength > count - kBlockAt || blockLength > kBlockCapacity) {
        error = "the envelope's block of " + std::to_string(blockLength) +
                " bytes does not fit its " + std::to_string(count) + " bytes";
        return false;
    }
    // A shorter block must have zeros behind it even if contents held another one before; of a
    // longer block only the first kCipherFrame bytes are kept.
    SecureWipe(contents.block, sizeof contents.block);
    std::memcpy(contents.block, wire.data() + kBlockAt,
                blockLength < kCipherFrame ? blockLength : kCipherFrame);
    return true;
}

bool OpenEnvelope(const EnvelopeContents& contents, const std::string& keyText,
                  unsigned char* plain) {
    std::string key = contents.mid == kDefaultKeyMid
                          ? std::string(ConfiguredHostKeys().envelopeDefaultKey)
                          : KeyForCipher(keyText);
    std::memcpy(plain, contents.block, kCipherFrame);
    const bool opened = DecipherEnvelopeBlock(key, plain);
    // The deciphering works in place, so a refused block must not stay half done in the caller's
    // buffer.
    if (!opened) SecureWipe(plain, kCipherFrame);
    SecureWipe(&key[0], key.size());
    return opened;
}

std::string SealEnvelope(const std::string& mid, const std::string& versionText,
                         const std::string& keyText, const unsigned char* plain,
                         std::string& error) {
    std::string key = KeyForCipher(keyText);
    const bool defaultKey = key.empty();
    if (defaultKey) key = ConfiguredHostKeys().envelopeDefaultKey;
    // Under the default key mid is ignored. Otherwise a longer id is cut to its first ten
    // characters, and a shorter one fails the check below.
    const std::string merchant = defaultKey ? kDefaultKeyMid : mid.substr(0, kMidDigits);
    if (merchant.size() != kMidDigits || !IsDigits(merchant)) {
        SecureWipe(&key[0], key.size());
        error = "the merchant id " + merchant + " is not ten digits";
        return std::string();
    }
    unsigned char block[kCipherFrame];
    std::memcpy(block, plain, kCipherFrame);
    const bool sealed = EncipherEnvelopeBlock(key, block);
    SecureWipe(&key[0], key.size());
    if (!sealed) {
        SecureWipe(block, sizeof block);
        error = "the envelope key is refused";
        return std::string();
    }

    const std::string version = versionText.substr(0, kVersionWidth);
    std::string payload = kMarkerText;
    payload += '1';
    // The first flag has to agree with whether the version text is appended below.
    payload += version.empty() ? "NNNNNNNN" : "YNNNNNNN";
    payload += Packed(merchant);
    char lengthDigits[5];
    std::snprintf(lengthDigits, sizeof lengthDigits, "%04zu", kCipherFrame);
    payload += Packed(lengthDigits);
    payload.append(reinterpret_cast<const char*>(block), kCipherFrame);
    SecureWipe(block, sizeof block);
    // "1.2" goes out as nine spaces and "1.2".
    if (!version.empty()) payload += std::string(kVersionWidth - version.size(), ' ') + version;

    char frameLength[5];
    // The length counts the whole frame: 7 bytes before the payload, the payload, ETX and LRC.
    // With a 1056-byte block and no version that is 7 + 1079 + 2 = 1088, with a version 1100;
    // ReadEnvelope compares the same total.
    std::snprintf(frameLength, sizeof frameLength, "%04zu", kMarker.at + payload.size() + kTrailer);
    std::string frame = std::string(1, static_cast<char>(kSTX)) + "SS" + frameLength + payload +
                        static_cast<char>(kETX);
    // Comes last because it covers ETX; the + 1 and - 1 leave STX out.
    frame += static_cast<char>(ComputeLRC(frame.data() + 1, frame.size() - 1));
    return frame;
}

}  // namespace poshost
