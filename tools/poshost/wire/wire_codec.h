#ifndef POSHOST_WIRE_CODEC_H
#define POSHOST_WIRE_CODEC_H

// The request as it travels and the answer as it goes back: a 1056-byte
// cipher frame keyed by the terminal's key text (plain mode), or the secure
// envelope that names the merchant (enveloped mode). The host finds the key
// by trying the candidates and keeping the one whose frame checks out.

#include <cstddef>
#include <map>
#include <string>
#include <vector>

#include "tools/poshost/wire/frame_cipher.h"

namespace poshost {

constexpr std::size_t kWireCapacity = 2048;

struct KeyConfig {
    std::vector<std::string> ownipKeys;                    // extra plain-mode key texts
    std::multimap<std::string, std::string> envelopeKeys;  // merchant id -> key text
};

struct DecodedRequest {
    bool ok = false;
    std::string mode;     // "plain" or "envelope"
    std::string keyText;  // the key that opened it; empty: the default envelope key
    std::string mid;      // envelope: the merchant id in clear
    std::string message;  // plain request, STX to LRC
    std::string error;

    DecodedRequest() = default;
    DecodedRequest(const DecodedRequest&) = default;
    DecodedRequest& operator=(const DecodedRequest&) = default;
    ~DecodedRequest();  // wipes the key text and the message
};

// How many bytes the request has, judged from its first bytes: the envelope's
// length field, else the cipher frame. 0 while fewer than 7 bytes are known.
std::size_t ExpectedRequestLength(const std::string& received);

bool IsEnvelope(const std::string& received);

// Plain-mode candidates: the peer's address, "1111", then the --ownip texts.
DecodedRequest DecodeRequest(const std::string& wire, const std::string& peerAddress,
                             const KeyConfig& keys);

// The answer in the request's mode. corruptLrc flips the LRC of the plain
// frame before it is enciphered. Empty with error set on failure.
std::string EncodeAnswer(const std::string& answer, const DecodedRequest& request, bool corruptLrc,
                         std::string& error);

// The plain frame (STX to LRC) inside a deciphered 1056-byte block: up to the
// byte after the first ETX; empty when the block does not check out.
std::string FrameInBlock(const unsigned char* block);

}  // namespace poshost

#endif
