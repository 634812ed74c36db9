#include "tools/poshost/wire/frame_cipher.h"

#include <cryptopp/3way.h>
#include <cryptopp/des.h>
#include <cryptopp/modes.h>

namespace poshost {
namespace {

static_assert(kCipherFrame % CryptoPP::DES_EDE3::BLOCKSIZE == 0 &&
                  kCipherFrame % CryptoPP::ThreeWay::BLOCKSIZE == 0,
              "the frame is whole blocks of both ciphers");
static_assert(CryptoPP::ThreeWay::DEFAULT_ROUNDS == 11, "3-Way runs 11 rounds");

// Crypto++ keeps its key schedules in blocks that it wipes on release.
using TripleDesEncryption = CryptoPP::ECB_Mode<CryptoPP::DES_EDE3>::Encryption;
using TripleDesDecryption = CryptoPP::ECB_Mode<CryptoPP::DES_EDE3>::Decryption;
using ThreeWayEncryption = CryptoPP::ECB_Mode<CryptoPP::ThreeWay>::Encryption;
using ThreeWayDecryption = CryptoPP::ECB_Mode<CryptoPP::ThreeWay>::Decryption;

using FormKeys = bool (*)(const HostKeys&, const std::string&, FrameKeys&);
using Transform = void (*)(const FrameKeys&, unsigned char*);

// Forms the keys with this process's base phrases, then runs the transform.
bool WithConfiguredKeys(FormKeys form, Transform transform, const std::string& keyText,
                        unsigned char* frame) {
    FrameKeys keys;
    if (!form(ConfiguredHostKeys(), keyText, keys)) return false;
    transform(keys, frame);
    return true;
}

}  // namespace

void EncipherFrame(const FrameKeys& keys, unsigned char* frame) {
    TripleDesEncryption tripleDes(keys.TripleDesKey(), kTripleDesKeyWidth);
    tripleDes.ProcessData(frame, frame, kCipherFrame);
    ThreeWayEncryption threeWay(keys.ThreeWayKey(), kThreeWayKeyWidth);
    threeWay.ProcessData(frame, frame, kCipherFrame);
}

void DecipherFrame(const FrameKeys& keys, unsigned char* frame) {
    ThreeWayDecryption threeWay(keys.ThreeWayKey(), kThreeWayKeyWidth);
    threeWay.ProcessData(frame, frame, kCipherFrame);
    TripleDesDecryption tripleDes(keys.TripleDesKey(), kTripleDesKeyWidth);
    tripleDes.ProcessData(frame, frame, kCipherFrame);
}

bool EncipherMessage(const std::string& keyText, unsigned char* frame) {
    return WithConfiguredKeys(FormMessageKeys, EncipherFrame, keyText, frame);
}

bool DecipherMessage(const std::string& keyText, unsigned char* frame) {
    return WithConfiguredKeys(FormMessageKeys, DecipherFrame, keyText, frame);
}

bool EncipherEnvelopeBlock(const std::string& keyText, unsigned char* frame) {
    return WithConfiguredKeys(FormEnvelopeKeys, EncipherFrame, keyText, frame);
}

bool DecipherEnvelopeBlock(const std::string& keyText, unsigned char* frame) {
    return WithConfiguredKeys(FormEnvelopeKeys, DecipherFrame, keyText, frame);
}

}  // namespace poshost
