#ifndef POSHOST_FRAME_CIPHER_H
#define POSHOST_FRAME_CIPHER_H

// The cipher frame: 1056 bytes, enciphered whole, block by block (electronic
// codebook), with Triple DES (three keys, encrypt-decrypt-encrypt) over its
// 132 blocks of 8 bytes and then 3-Way (11 rounds) over its 88 blocks of 12
// bytes; deciphered in the opposite order. The block ciphers are Crypto++'s.

#include <cstddef>
#include <string>

#include "tools/poshost/wire/frame_keys.h"

namespace poshost {

constexpr std::size_t kCipherFrame = 1056;

// In place, on kCipherFrame bytes.
void EncipherFrame(const FrameKeys& keys, unsigned char* frame);
void DecipherFrame(const FrameKeys& keys, unsigned char* frame);

// With this process's base phrases (ConfiguredHostKeys). False, frame
// untouched, when the key text is refused (see FormMessageKeys and
// FormEnvelopeKeys).
bool EncipherMessage(const std::string& keyText, unsigned char* frame);
bool DecipherMessage(const std::string& keyText, unsigned char* frame);
bool EncipherEnvelopeBlock(const std::string& keyText, unsigned char* frame);
bool DecipherEnvelopeBlock(const std::string& keyText, unsigned char* frame);

}  // namespace poshost

#endif
