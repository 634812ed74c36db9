#include "tools/poshost/wire/wire_codec.h"

#include <cstring>

#include "tools/poshost/wire/envelope_frame.h"
#include "tools/poshost/wire/frame_bytes.h"
#include "tools/poshost/wire/length_frame.h"
#include "tools/poshost/wire/secure_wipe.h"

namespace poshost {
namespace {

constexpr char kEnvelopeMarker[] = "ENCTRVX";  // behind the length header
constexpr std::size_t kEnvelopeMarkerWidth = 7;

// The envelope's frame length: false when the bytes are no envelope.
bool EnvelopeLength(const std::string& received, std::size_t& length) {
    return received.size() >= kLengthHeader + kEnvelopeMarkerWidth &&
           received[0] == static_cast<char>(kSTX) &&
           ReadLengthField(received.data(), received.size(), length) &&
           received.compare(kLengthHeader, kEnvelopeMarkerWidth, kEnvelopeMarker) == 0;
}

DecodedRequest DecodePlain(const std::string& wire, const std::string& peerAddress,
                           const KeyConfig& keys) {
    DecodedRequest decoded;
    decoded.mode = "plain";
    if (wire.size() != kCipherFrame) {
        decoded.error = "a plain request has 1056 bytes, not " + std::to_string(wire.size());
        return decoded;
    }
    std::vector<std::string> candidates = {peerAddress, "1111"};
    candidates.insert(candidates.end(), keys.ownipKeys.begin(), keys.ownipKeys.end());
    unsigned char block[kWireCapacity];
    for (const std::string& key : candidates) {
        std::memset(block, 0, sizeof block);
        std::memcpy(block, wire.data(), kCipherFrame);
        if (!DecipherMessage(key, block)) continue;
        std::string frame = FrameInBlock(block);
        if (frame.empty()) continue;
        decoded.ok = true;
        decoded.keyText = key;
        decoded.message = frame;
        SecureWipe(&frame[0], frame.size());
        break;
    }
    SecureWipe(block, sizeof block);
    if (!decoded.ok) decoded.error = "no key text opens the request";
    return decoded;
}

DecodedRequest DecodeEnvelope(const std::string& wire, const KeyConfig& keys) {
    DecodedRequest decoded;
    decoded.mode = "envelope";
    EnvelopeContents envelope;
    if (!ReadEnvelope(wire, envelope, decoded.error)) return decoded;
    decoded.mid = envelope.mid;
    // The merchant's own key texts first, then the default key.
    std::vector<std::string> candidates;
    auto range = keys.envelopeKeys.equal_range(decoded.mid);
    for (auto it = range.first; it != range.second; ++it) candidates.push_back(it->second);
    candidates.push_back(std::string());
    std::string defaultKey = ConfiguredHostKeys().envelopeDefaultKey;
    unsigned char block[kWireCapacity];
    for (const std::string& key : candidates) {
        std::memset(block, 0, sizeof block);
        // The empty candidate stands for the default key.
        const std::string& keyText = key.empty() ? defaultKey : key;
        if (!OpenEnvelope(envelope, keyText, block)) continue;
        std::string frame = FrameInBlock(block);
        if (frame.empty()) continue;
        decoded.ok = true;
        decoded.keyText = key;
        decoded.message = frame;
        SecureWipe(&frame[0], frame.size());
        break;
    }
    SecureWipe(block, sizeof block);
    SecureWipe(&defaultKey[0], defaultKey.size());
    if (!decoded.ok)
        decoded.error = "no envelope key of merchant " + decoded.mid + " opens the request";
    return decoded;
}

}  // namespace

DecodedRequest::~DecodedRequest() {
    SecureWipe(&keyText[0], keyText.size());
    SecureWipe(&message[0], message.size());
}

bool IsEnvelope(const std::string& received) {
    std::size_t length = 0;
    return EnvelopeLength(received, length);
}

std::size_t ExpectedRequestLength(const std::string& received) {
    if (received.size() < kLengthHeader + kEnvelopeMarkerWidth) return 0;
    std::size_t length = 0;
    if (!EnvelopeLength(received, length)) return kCipherFrame;
    return length > kWireCapacity ? kWireCapacity : length;
}

std::string FrameInBlock(const unsigned char* block) {
    if (block[0] != kSTX) return std::string();
    if (!CheckLRCToEnd(block + 1, kCipherFrame)) return std::string();
    const void* etx = std::memchr(block + 1, kETX, kCipherFrame - 2);
    if (!etx) return std::string();
    const std::size_t end = static_cast<const unsigned char*>(etx) - block + 2;
    return std::string(reinterpret_cast<const char*>(block), end);
}

DecodedRequest DecodeRequest(const std::string& wire, const std::string& peerAddress,
                             const KeyConfig& keys) {
    if (IsEnvelope(wire)) return DecodeEnvelope(wire, keys);
    return DecodePlain(wire, peerAddress, keys);
}

std::string EncodeAnswer(const std::string& answer, const DecodedRequest& request, bool corruptLrc,
                         std::string& error) {
    if (answer.empty() || answer.size() > kCipherFrame) {
        error = "answer does not fit the cipher frame";
        return std::string();
    }
    char block[kWireCapacity];
    std::memset(block, 0, sizeof block);
    std::memcpy(block, answer.data(), answer.size());
    if (corruptLrc) block[answer.size() - 1] ^= 0x5A;
    unsigned char* bytes = reinterpret_cast<unsigned char*>(block);
    std::string wire;
    if (request.mode == "envelope") {
        // Answers to the default key go back under it (merchant id zeros).
        wire = SealEnvelope(request.mid, " 2.3.4", request.keyText, bytes, error);
    } else {
        if (EncipherMessage(request.keyText, bytes))
            wire.assign(block, kCipherFrame);
        else
            error = "the answer could not be enciphered";
    }
    SecureWipe(block, sizeof block);
    return wire;
}

}  // namespace poshost
