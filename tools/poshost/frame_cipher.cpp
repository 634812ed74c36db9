/*
 * Enciphers and deciphers one frame of kCipherFrame bytes in place with two ciphers in a row,
 * triple DES and 3-Way. The message and envelope functions form a FrameKeys from
 * ConfiguredHostKeys and the key text, then run EncipherFrame or DecipherFrame through WithKeys;
 * the two families differ only in how the keys are formed.
 */
#include "tools/poshost/frame_cipher.h"

#include <cryptopp/3way.h>
#include <cryptopp/des.h>
#include <cryptopp/modes.h>

namespace poshost {
namespace {

// ECB adds no padding here, so the frame must divide into triple DES's 8-byte blocks and 3-Way's
// 12-byte blocks alike; 24 bytes is the smallest such size.
static_assert(kCipherFrame % CryptoPP::DES_EDE3::BLOCKSIZE == 0 &&
                  kCipherFrame % CryptoPP::ThreeWay::BLOCKSIZE == 0,
              "the frame is whole blocks of both ciphers");
static_assert(CryptoPP::ThreeWay::DEFAULT_ROUNDS == 11, "3-Way runs 11 rounds");

// Crypto++ keeps its key schedules in blocks that it wipes on release.
using TripleDesEncryption = CryptoPP::ECB_Mode<CryptoPP::DES_EDE3>::Encryption;
using TripleDesDecryption = CryptoPP::ECB_Mode<CryptoPP::DES_EDE3>::Decryption;
using ThreeWayEncryption = CryptoPP::ECB_Mode<CryptoPP::ThreeWay>::Encryption;
using ThreeWayDecryption = CryptoPP::ECB_Mode<CryptoPP::ThreeWay>::Decryption;

// When no keys could be formed, the frame stays untouched and the caller gets false.
template <typename Run>
bool WithKeys(bool formed, const FrameKeys& keys, unsigned char* frame, Run run) {
    if (!formed) return false;
    run(keys, frame);
    return true;
}

}  // namespace

void EncipherFrame(const FrameKeys& keys, unsigned char* frame) {
    TripleDesEncryption tripleDes(keys.TripleDesKey(), kTripleDesKeyWidth);
    tripleDes.ProcessData(frame, frame, kCipherFrame);
    ThreeWayEncryption threeWay(keys.ThreeWayKey(), kThreeWayKeyWidth);
    threeWay.ProcessData(frame, frame, kCipherFrame);
}

// Undoes EncipherFrame in reverse order: 3-Way was applied last, so it comes off first.
void DecipherFrame(const FrameKeys& keys, unsigned char* frame) {
    ThreeWayDecryption threeWay(keys.ThreeWayKey(), kThreeWayKeyWidth);
    threeWay.ProcessData(frame, frame, kCipherFrame);
    TripleDesDecryption tripleDes(keys.TripleDesKey(), kTripleDesKeyWidth);
    tripleDes.ProcessData(frame, frame, kCipherFrame);
}

bool EncipherMessage(const std::string& keyText, unsigned char* frame) {
    FrameKeys keys;
    // keys goes in by reference, so WithKeys sees what FormMessageKeys wrote, whichever argument
    // is evaluated first.
    return WithKeys(FormMessageKeys(ConfiguredHostKeys(), keyText, keys), keys, frame,
                    EncipherFrame);
}

bool DecipherMessage(const std::string& keyText, unsigned char* frame) {
    FrameKeys keys;
    return WithKeys(FormMessageKeys(ConfiguredHostKeys(), keyText, keys), keys, frame,
                    DecipherFrame);
}

bool EncipherEnvelopeBlock(const std::string& keyText, unsigned char* frame) {
    FrameKeys keys;
    return WithKeys(FormEnvelopeKeys(ConfiguredHostKeys(), keyText, keys), keys, frame,
                    EncipherFrame);
}

bool DecipherEnvelopeBlock(const std::string& keyText, unsigned char* frame) {
    FrameKeys keys;
    return WithKeys(FormEnvelopeKeys(ConfiguredHostKeys(), keyText, keys), keys, frame,
                    DecipherFrame);
}

}  // namespace poshost
