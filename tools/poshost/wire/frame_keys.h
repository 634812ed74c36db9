#ifndef POSHOST_FRAME_KEYS_H
#define POSHOST_FRAME_KEYS_H

// The two keys of the cipher frame, formed from the base phrases and the
// terminal's key text. The key area lays them out as the terminal does:
// positions 0-23 the Triple DES key, 24 a zero byte, 25-36 the 3-Way key,
// 37 a zero byte (an address key text may write position 23 from the 3-Way
// side).

#include <cstddef>
#include <string>

#include "tools/poshost/wire/host_keys.h"

namespace poshost {

constexpr std::size_t kTripleDesKeyAt = 0;
constexpr std::size_t kTripleDesKeyWidth = 24;
constexpr std::size_t kThreeWayKeyAt = 25;
constexpr std::size_t kThreeWayKeyWidth = 12;
constexpr std::size_t kKeyAreaSize = 38;

struct FrameKeys {
    unsigned char area[kKeyAreaSize] = {};

    FrameKeys() = default;
    FrameKeys(const FrameKeys&) = delete;
    FrameKeys& operator=(const FrameKeys&) = delete;
    ~FrameKeys();  // wipes the keys

    const unsigned char* TripleDesKey() const { return area + kTripleDesKeyAt; }
    const unsigned char* ThreeWayKey() const { return area + kThreeWayKeyAt; }
};

// Four parts of 1 to 3 digits separated by dots.
bool IsAddressText(const std::string& text);

// Plain mode: "1111" keeps the base phrases, an address text personalises
// them. False (keys untouched) for any other key text, or without phrases.
bool FormMessageKeys(const HostKeys& phrases, const std::string& keyText, FrameKeys& keys);

// Enveloped mode: the key text laid over the base phrases (its first 24
// characters over the Triple DES key, its last 12 over the 3-Way key). False
// for an empty key text, or without phrases.
bool FormEnvelopeKeys(const HostKeys& phrases, const std::string& keyText, FrameKeys& keys);

}  // namespace poshost

#endif
