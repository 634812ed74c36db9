// The secure envelope: build on the way out, read and decrypt on the way back.
#include "poscomm/framing/secure_envelope.h"

#include <cstring>

#include "poscomm/api/poscomm.h"
#include "poscomm/cipher/cipher.h"
#include "poscomm/framing/answer_reader.h"
#include "poscomm/framing/frame_writer.h"
#include "poscomm/framing/host_error_message.h"
#include "poscomm/util/failure_text.h"
#include "poscomm/util/util.h"

namespace poscomm {
namespace {

// Where the envelope's fields live: the envelope's own members, and for a
// received envelope how many bytes it holds behind its fixed fields.
struct EnvelopeFields {
    char* formatVersion;
    char* flags;
    char* mid;              // ten digits
    char* encryptedLength;  // four digits
    char* encrypted;
    char* versionText;
    int available;
};
using F = MessageField<EnvelopeFields>;
using E = EnvelopeFields;

int BlockLength(const EnvelopeFields& e) {
    return static_cast<int>(TextToInt(e.encryptedLength));
}
// The host's length must stay inside both what arrived and our area.
bool BlockFits(const EnvelopeFields& e) {
    return BlockLength(e) <= e.available && BlockLength(e) <= kPacketCapacity;
}
// Flag 1 "Y": the version field is present.
constexpr F::Condition kEnvelopeFlags[] = {
    [](const EnvelopeFields& e) { return e.versionText[0] != '\0'; },
};

constexpr F kEncryptedBlock[] = {
    F::Block("encrypted", &E::encrypted, BlockLength),
    F::Flagged(F::RightAligned("versionText", kEnvelopeVersionWidth, &E::versionText), 0,
               kEnvelopeFlags),
};
// Behind the frame header (STX, "SS", the four-digit frame length); then ETX
// and LRC. Read as sent: the marker is not compared, the version trimmed.
constexpr F kEnvelope[] = {
    F::Marker("marker", "ENCTRVX"),                           //  7
    F::Text("formatVersion", 1, &E::formatVersion),           // 14: "1"
    F::Flags("flags", 8, kEnvelopeFlags, &E::flags),          // 15
    F::PackedBCD("mid", kMidLength / 2, &E::mid),             // 23
    F::PackedBCD("encryptedLength", 2, &E::encryptedLength),  // 28
    F::Group("block", kEncryptedBlock, BlockFits),            // 30
};
constexpr int kFormatVersionOffset = FieldOffset(kEnvelope, 1, kFramePayloadOffset);
constexpr int kEncryptedOffset = FieldOffset(kEnvelope, 5, kFramePayloadOffset);
static_assert(kFormatVersionOffset == 14 && FieldOffset(kEnvelope, 2, kFramePayloadOffset) == 15 &&
                  FieldOffset(kEnvelope, 3, kFramePayloadOffset) == 23 &&
                  FieldOffset(kEnvelope, 4, kFramePayloadOffset) == 28 && kEncryptedOffset == 30,
              "envelope layout");
// The block's length as Build sends it.
constexpr char kBlockLengthDigits[] = "1056";
static_assert(kCipherFrameSize == 1056, "the block's length digits");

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
    // What the flags of the envelope sent say.
    char lengthDigits[sizeof kBlockLengthDigits];
    std::memcpy(lengthDigits, kBlockLengthDigits, sizeof lengthDigits);
    const EnvelopeFields fields{
        formatVersion, flags,           mid, lengthDigits, reinterpret_cast<char*>(encrypted),
        versionText,   kCipherFrameSize};
    flags[0] = kEnvelopeFlags[0](fields) ? 'Y' : 'N';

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
    encryptedLength = kCipherFrameSize;

    // Written over the plain block, exactly as long as the envelope: with a
    // 1056-byte block it always fits the 2048 bytes.
    const int envelopeLength = kFrameOverhead + kEncryptedOffset - kFramePayloadOffset +
                               kCipherFrameSize +
                               (kEnvelopeFlags[0](fields) ? kEnvelopeVersionWidth : 0);
    FrameWriter writer(reinterpret_cast<unsigned char*>(buffer),
                       envelopeLength < kPacketCapacity ? envelopeLength : kPacketCapacity,
                       FrameShape::LengthFramed);
    writer.Put(kEnvelope, fields);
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

    cursor = kFormatVersionOffset;
    char lengthDigits[5];
    const EnvelopeFields fields{formatVersion,
                                flags,
                                mid,
                                lengthDigits,
                                reinterpret_cast<char*>(encrypted),
                                versionText,
                                static_cast<int>(count) - kEncryptedOffset};
    // Nothing of an earlier block stays behind a shorter one.
    std::memset(encrypted, 0, sizeof encrypted);
    AnswerReader fieldReader = reader;
    fieldReader.MoveTo(kFramePayloadOffset);
    ReadMessage(fieldReader, kEnvelope, fields, Blanks::Kept);
    if (!BlockFits(fields)) {
        failure.code = QEL_RESULT_ANSWER_NOT_PARSED;
        failure.text = FailureText("Invalid Encrypted Data Length : %d - Data Length : %d",
                                   BlockLength(fields), static_cast<int>(count));
        return 0;
    }
    encryptedLength = BlockLength(fields);
    cursor = kEncryptedOffset + encryptedLength;
    if (fieldReader.Flagged(0)) TrimBlanks(versionText);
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
