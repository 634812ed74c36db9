// The secure envelope: build on the way out, read and decrypt on the way back.
#include "poscomm/framing/secure_envelope.h"

#include <cstdio>
#include <cstring>
#include <string>

#include "poscomm/api/poscomm.h"
#include "poscomm/cipher/cipher.h"
#include "poscomm/framing/answer_reader.h"
#include "poscomm/framing/frame_writer.h"
#include "poscomm/framing/host_error_message.h"
#include "poscomm/util/failure_text.h"
#include "poscomm/util/util.h"

namespace poscomm {
namespace {

// Behind the frame header (STX, "SS", the four-digit frame length). The
// encrypted block follows, then the version field when flag 1 is "Y", then
// ETX and LRC.
constexpr FieldLayout kEnvelopeHeader[] = {
    {"marker", 7, FieldKind::Marker},          // "ENCTRVX"
    {"formatVersion", 1, FieldKind::Marker},   // "1"
    {"flags", 8, FieldKind::Marker},           // flag 1 "Y": version field present
    {"mid", 5, FieldKind::Bytes},              // ten digits, packed BCD
    {"encryptedLength", 2, FieldKind::Bytes},  // four digits, packed BCD
};
constexpr FieldLayout kEnvelopeVersion = {"versionText", kEnvelopeVersionWidth,
                                          FieldKind::RightAlignedText};

constexpr int kFormatVersionOffset = FieldOffset(kEnvelopeHeader, 1, kFramePayloadOffset);
constexpr int kFlagsOffset = FieldOffset(kEnvelopeHeader, 2, kFramePayloadOffset);
constexpr int kMidOffset = FieldOffset(kEnvelopeHeader, 3, kFramePayloadOffset);
constexpr int kEncryptedLengthOffset = FieldOffset(kEnvelopeHeader, 4, kFramePayloadOffset);
constexpr int kEncryptedOffset = FieldOffset(kEnvelopeHeader, 5, kFramePayloadOffset);
static_assert(kFormatVersionOffset == 14 && kFlagsOffset == 15 && kMidOffset == 23 &&
                  kEncryptedLengthOffset == 28 && kEncryptedOffset == 30,
              "envelope layout");

constexpr char kMarker[] = "ENCTRVX";
constexpr char kNoFlags[] = "NNNNNNNN";
constexpr char kDefaultMid[] = "0000000000";

// The key text as the cipher gets it: at most 99 characters, the library's
// default key when empty (null when that is not configured). Wiped on exit.
class EnvelopeKey {
  public:
    explicit EnvelopeKey(const char* keyText) : text{} {
        CopyBounded(text, keyText, kEnvelopeKeyLimit);
    }
    ~EnvelopeKey() { SecureWipe(text, sizeof text); }
    EnvelopeKey(const EnvelopeKey&) = delete;
    EnvelopeKey& operator=(const EnvelopeKey&) = delete;

    bool IsEmpty() const { return text[0] == '\0'; }
    const char* ForCipher(bool useDefault) const {
        return useDefault ? GetLibraryKeys().envelopeDefaultKey : text;
    }

  private:
    char text[kEnvelopeKeyLimit + 1];
};

}  // namespace

CSecureEnvelope::CSecureEnvelope()
    : mid{},
      versionText{},
      formatVersion{'1', '\0'},
      flags{},
      cursor(0),
      encryptedLength(0),
      encrypted{},
      parsed(false),
      failure() {
    std::memcpy(flags, kNoFlags, sizeof flags);
}

CSecureEnvelope::~CSecureEnvelope() {
    SecureWipe(encrypted, sizeof encrypted);
}

void CSecureEnvelope::SetMid(const char* text) {
    CopyBounded(mid, text, kMidLength);
}

void CSecureEnvelope::SetVersionText(const char* text) {
    CopyBounded(versionText, text, kEnvelopeVersionWidth);
}

int CSecureEnvelope::Build(const char* keyText, char* buffer, int* length) {
    std::memcpy(flags, kNoFlags, sizeof flags);
    if (buffer == nullptr || length == nullptr) {
        failure.code = QEL_RESULT_NOT_ENCIPHERED;
        return 0;
    }
    if (versionText[0] != '\0') flags[0] = 'Y';

    const EnvelopeKey key(keyText);
    if (key.IsEmpty()) SetMid(kDefaultMid);
    if (std::strlen(mid) != kMidLength || !IsDigits(mid)) {
        failure.code = QEL_RESULT_NOT_ENCIPHERED;
        failure.text = FailureText("INVALID MID - %s", mid);
        return 0;
    }

    const Failure encryption = EncryptEnvelope(key.ForCipher(key.IsEmpty()),
                                               reinterpret_cast<unsigned char*>(buffer), encrypted);
    if (encryption.Failed()) {
        failure.code = QEL_RESULT_NOT_ENCIPHERED;
        failure.text = FailureText("Encryption Error - %d", encryption.code);
        return 0;
    }
    *length = kCipherFrameSize;

    char packedMid[kMidLength + 1];
    std::memcpy(packedMid, mid, sizeof packedMid);
    if (!ToPackedBCD(packedMid, kMidLength, failure.text)) {
        failure.code = QEL_RESULT_NOT_ENCIPHERED;
        failure.text = FailureText("BCD Conversion Error for MerchantID - %s", mid);
        return 0;
    }
    char packedLength[16];
    std::snprintf(packedLength, sizeof packedLength, "%04d", *length);
    const std::string lengthDigits = packedLength;
    if (std::strlen(packedLength) != 4 || !ToPackedBCD(packedLength, 4, failure.text)) {
        failure.code = QEL_RESULT_NOT_ENCIPHERED;
        failure.text =
            FailureText("BCD Conversion Error for EncDataLength - %s", lengthDigits.c_str());
        return 0;
    }

    // Written over the plain block, exactly as long as the envelope: with a
    // 1056-byte block it always fits the 2048 bytes.
    const bool versioned = flags[0] == 'Y';
    const FieldLayout block = {"encrypted", *length, FieldKind::Bytes};
    const int envelopeLength = kFrameOverhead + LayoutWidth(kEnvelopeHeader) + block.width +
                               (versioned ? kEnvelopeVersion.width : 0);
    FrameWriter writer(reinterpret_cast<unsigned char*>(buffer),
                       envelopeLength < kPacketCapacity ? envelopeLength : kPacketCapacity,
                       FrameShape::LengthFramed);
    writer.Put(kEnvelopeHeader[0], kMarker);
    writer.Put(kEnvelopeHeader[1], formatVersion);
    writer.Put(kEnvelopeHeader[2], flags);
    writer.Put(kEnvelopeHeader[3], packedMid);
    writer.Put(kEnvelopeHeader[4], packedLength);
    writer.Put(block, reinterpret_cast<const char*>(encrypted));
    if (versioned) writer.Put(kEnvelopeVersion, versionText);
    encryptedLength = *length;

    const int written = writer.Finish();
    if (written == 0) {
        failure.code = QEL_RESULT_NOT_ENCIPHERED;
        failure.text = "Unable to add STX,ETX,LRC";
        return 0;
    }
    *length = written;
    return written;
}

int CSecureEnvelope::Read(const char* frame, unsigned count) {
    cursor = kFrameLengthOffset;
    parsed = false;
    const auto refuseLength = [&] {
        failure.code = QEL_RESULT_ANSWER_NOT_PARSED;
        failure.text = FailureText("Invalid Packet Length : %d", static_cast<int>(count));
        return 0;
    };
    if (frame == nullptr || count < static_cast<unsigned>(kFramePayloadOffset)) {
        return refuseLength();
    }
    // The fixed fields are read only once the bytes are known to hold them.
    const AnswerReader reader(frame,
                              static_cast<int>(count < kPacketCapacity ? count : kPacketCapacity));
    int frameLength = 0;
    if (!ReadFrameLength(frame, frameLength)) {
        char lengthText[kFrameLengthWidth + 1];
        reader.Read(kFrameLengthOffset, kFrameLengthWidth, FieldKind::Number, lengthText,
                    Blanks::Trimmed);
        failure.code = QEL_RESULT_ANSWER_NOT_PARSED;
        failure.text =
            FailureText("Invalid Message Length - Packet MessageLength : %s", lengthText);
        return 0;
    }
    if (static_cast<long>(frameLength) != static_cast<long>(count)) {
        failure.code = QEL_RESULT_ANSWER_NOT_PARSED;
        failure.text =
            FailureText("Message Length mismatch - Data Length : %d, Packet MessageLength : %d",
                        static_cast<int>(count), static_cast<int>(frameLength));
        return 0;
    }
    // Too short to hold the fixed fields: nothing may be read past the bytes
    // that arrived.
    if (count < static_cast<unsigned>(kEncryptedOffset)) return refuseLength();

    // The marker is not compared.
    cursor = kFormatVersionOffset;
    reader.Read(kFormatVersionOffset, kEnvelopeHeader[1], formatVersion);
    reader.Read(kFlagsOffset, kEnvelopeHeader[2], flags);

    // The packed BCD fields are bytes: every byte is a pair of digits, 0x03
    // (the frame's ETX) and 0x00 included.
    char expanded[2 * kMidLength + 1] = {};
    reader.Read(kMidOffset, kEnvelopeHeader[3], expanded);
    PackedBCDToAscii(expanded, kEnvelopeHeader[3].width);
    CopyBounded(mid, expanded, kMidLength);

    std::memset(expanded, 0, sizeof expanded);
    reader.Read(kEncryptedLengthOffset, kEnvelopeHeader[4], expanded);
    PackedBCDToAscii(expanded, kEnvelopeHeader[4].width);
    const long blockLength = TextToInt(expanded);
    // The host's length must stay inside both what arrived and our area.
    if (blockLength > static_cast<long>(count) - kEncryptedOffset ||
        blockLength > kPacketCapacity) {
        failure.code = QEL_RESULT_ANSWER_NOT_PARSED;
        failure.text = FailureText("Invalid Encrypted Data Length : %d - Data Length : %d",
                                   static_cast<int>(blockLength), static_cast<int>(count));
        return 0;
    }
    encryptedLength = static_cast<int>(blockLength);
    std::memset(encrypted, 0, sizeof encrypted);
    std::memcpy(encrypted, frame + kEncryptedOffset, static_cast<size_t>(encryptedLength));
    cursor = kEncryptedOffset + encryptedLength;

    if (flags[0] == 'Y') {
        // Only the part of the version field that arrived is read.
        char version[kEnvelopeVersionWidth + 1] = {};
        const unsigned available = count - static_cast<unsigned>(cursor);
        const size_t width = available < static_cast<unsigned>(kEnvelopeVersionWidth)
                                 ? available
                                 : static_cast<size_t>(kEnvelopeVersionWidth);
        CopyN(version, frame + cursor, width);
        TrimBlanks(version);
        std::memcpy(versionText, version, sizeof versionText);
    }
    parsed = true;
    return 1;
}

int CSecureEnvelope::Decrypt(const char* keyText, char* out, unsigned* outLength) {
    if (!parsed || out == nullptr || outLength == nullptr) {
        failure.code = QEL_RESULT_ENVELOPE_NOT_DECIPHERED;  // the text is left as it was
        return 0;
    }
    const EnvelopeKey key(keyText);
    const bool useDefault = std::strcmp(mid, kDefaultMid) == 0;
    // A block without ETX makes the check read the bytes at 1056 to 1058;
    // they are zeros of our own, never bytes behind the caller's 1056.
    struct PlainBlock {
        unsigned char bytes[kCipherFrameSize + 3] = {};
        ~PlainBlock() { SecureWipe(bytes, sizeof bytes); }
    } block;
    const Failure decryption = DecryptEnvelope(key.ForCipher(useDefault), encrypted, block.bytes);
    if (decryption.Failed()) {
        failure.code = QEL_RESULT_ENVELOPE_NOT_DECIPHERED;
        failure.text = FailureText("DECRYPTION ERROR - %d", decryption.code);
        return 0;
    }
    std::memcpy(out, block.bytes, kCipherFrameSize);
    if (!CheckLRCToEnd(block.bytes + 1, kCipherFrameSize)) {
        failure.code = QEL_RESULT_ENVELOPE_NOT_DECIPHERED;
        failure.text = "DECRYPTION ERROR (LRC) ";
        return 0;
    }
    *outLength = kCipherFrameSize;
    // A host error answer says how long it is.
    int errorLength = 0;
    if (IsHostErrorAnswer(out, kCipherFrameSize) && ReadFrameLength(out, errorLength)) {
        // never more than the block that was decrypted
        if (errorLength < kCipherFrameSize) *outLength = static_cast<unsigned>(errorLength);
    }
    return 1;
}

}  // namespace poscomm
