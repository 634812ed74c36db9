// The secure envelope on the way back: Read of a received frame and Decrypt
// of its block, as the driver runs them on a host's answer. A second
// variant wraps the input as a framed plain block, builds the envelope and
// reads it back: what Decrypt gives must be the block that went in.
//
// Input: one selector byte (variant, key text, version field), then the
// received envelope (variant 0) or the plain message (variant 1).

#include <cstring>

#include "fuzz_support.h"
#include "poscomm/cipher/cipher.h"
#include "poscomm/framing/secure_envelope.h"
#include "poscomm/util/util.h"

using namespace poscomm;
using namespace poscomm_fuzz;

namespace {

// An empty key text selects the library's default envelope key.
constexpr const char* kKeyTexts[] = {"12,34,56,78,90,12,34,56", "1,2", "", "A,"};
constexpr size_t kAnswerBufferSize = 2048;

void CheckReadFields(const CSecureEnvelope& envelope) {
    Require(std::strlen(envelope.GetMid()) <= kMidLength, "mid width");
    Require(std::strlen(envelope.GetVersionText()) <= kEnvelopeVersionWidth, "version width");
    Require(envelope.GetEncryptedLength() >= 0 && envelope.GetEncryptedLength() <= kPacketCapacity,
            "encrypted length");
}

void ReadReceived(unsigned selector, const uint8_t* data, size_t size) {
    const ExactBytes frame(data, size);
    CSecureEnvelope envelope;
    if (envelope.Read(frame.Chars(), static_cast<unsigned>(size)) == 0) {
        char out[kAnswerBufferSize];
        unsigned length = 0;
        Require(envelope.Decrypt(kKeyTexts[0], out, &length) == 0, "Decrypt after a failed Read");
        return;
    }
    Require(envelope.GetEncryptedLength() <= static_cast<int>(size) - 30,
            "encrypted block inside the bytes received");
    CheckReadFields(envelope);
    // The block alone: Decrypt needs 1056 bytes and reads no more.
    std::unique_ptr<char[]> out(new char[kCipherFrameSize]());
    unsigned length = 0;
    if (envelope.Decrypt(kKeyTexts[(selector >> 1) & 3], out.get(), &length) == 1)
        Require(length <= static_cast<unsigned>(kCipherFrameSize), "decrypted length");
}

void RoundTrip(unsigned selector, const uint8_t* data, size_t size) {
    // STX, the message without ETX bytes, ETX, LRC, zeros up to the frame.
    unsigned char block[kAnswerBufferSize] = {};
    const size_t message = size < kCipherFrameSize - 3 ? size : kCipherFrameSize - 3;
    block[0] = kSTX;
    for (size_t i = 0; i < message; ++i) block[1 + i] = data[i] == kETX ? 0x04 : data[i];
    block[1 + message] = kETX;
    block[2 + message] = ComputeLRC(block + 1, message + 1);
    unsigned char plain[kCipherFrameSize];
    std::memcpy(plain, block, sizeof plain);

    const char* key = kKeyTexts[(selector >> 1) & 3];
    CSecureEnvelope sender;
    sender.SetMid("0123456789");
    sender.SetVersionText((selector & 0x10) != 0 ? " 2.3.4" : "");
    int length = static_cast<int>(message + 3);
    if (sender.Build(key, reinterpret_cast<char*>(block), &length) == 0) {
        Require(GetLibraryKeys().envelopeDefaultKey == nullptr || key[0] != '\0',
                "Build with the default key");
        return;
    }
    Require(length > 30 && length <= static_cast<int>(kAnswerBufferSize), "envelope length");

    const ExactBytes frame(block, static_cast<size_t>(length));
    CSecureEnvelope receiver;
    Require(receiver.Read(frame.Chars(), static_cast<unsigned>(length)) == 1,
            "Read of a built envelope");
    CheckReadFields(receiver);
    Require(std::strcmp(receiver.GetMid(), sender.GetMid()) == 0, "mid read back");
    std::unique_ptr<char[]> out(new char[kAnswerBufferSize]());
    unsigned outLength = 0;
    Require(receiver.Decrypt(key, out.get(), &outLength) == 1, "Decrypt of a built envelope");
    Require(std::memcmp(out.get(), plain, sizeof plain) == 0, "block read back");
}

}  // namespace

extern "C" int LLVMFuzzerInitialize(int*, char***) {
    UseTestKeys();
    return 0;
}

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
    const Selected input = Select(data, size);
    if ((input.selector & 1) == 0) {
        ReadReceived(input.selector, input.data, input.size);
    } else {
        RoundTrip(input.selector, input.data, input.size);
    }
    return 0;
}
