/*
 * Turns a card number into a masked text for people and a keyed token for the books. The
 * constructor builds the HMAC key from the configured phrases and leaves a keyed context in
 * prepared_. Token duplicates that context for each call and feeds only the copy, so calls share
 * no state that changes.
 */
#include "tools/poshost/server/card_privacy.h"

#include <openssl/core_names.h>
#include <openssl/evp.h>
#include <openssl/params.h>

#include "tools/poshost/wire/host_keys.h"
#include "tools/poshost/wire/secure_wipe.h"

namespace poshost {

std::string MaskCardNumber(const std::string& ccno) {
    if (ccno.size() <= 8) return std::string(ccno.size(), '*');
    // Sixteen characters keep four at each end around eight stars. The size test above also keeps
    // this subtraction from wrapping below zero.
    return ccno.substr(0, 4) + std::string(ccno.size() - 8, '*') + ccno.substr(ccno.size() - 4);
}

CardTokenKey::CardTokenKey() {
    const HostKeys& keys = ConfiguredHostKeys();
    std::string key = "poshost card token:";
    key += keys.phrase24;
    key += keys.phrase12;
    EVP_MAC* hmac = EVP_MAC_fetch(nullptr, OSSL_MAC_NAME_HMAC, nullptr);
    if (hmac) {
        char digest[] = OSSL_DIGEST_NAME_SHA2_256;
        const OSSL_PARAM params[] = {
            OSSL_PARAM_construct_utf8_string(OSSL_MAC_PARAM_DIGEST, digest, 0),
            OSSL_PARAM_construct_end()};
        prepared_ = EVP_MAC_CTX_new(hmac);
        if (prepared_ &&
            !EVP_MAC_init(prepared_, reinterpret_cast<const unsigned char*>(key.data()), key.size(),
                          params)) {
            EVP_MAC_CTX_free(prepared_);
            prepared_ = nullptr;
        }
        // The context holds its own reference to the algorithm, so this gives up only the fetched
        // one.
        EVP_MAC_free(hmac);
    }
    SecureWipe(&key[0], key.size());
}

CardTokenKey::~CardTokenKey() {
    EVP_MAC_CTX_free(prepared_);
}

std::string CardTokenKey::Token(const std::string& ccno) const {
    unsigned char digest[EVP_MAX_MD_SIZE];
    std::size_t length = 0;
    EVP_MAC_CTX* call = prepared_ ? EVP_MAC_CTX_dup(prepared_) : nullptr;
    const bool made =
        call &&
        EVP_MAC_update(call, reinterpret_cast<const unsigned char*>(ccno.data()), ccno.size()) &&
        EVP_MAC_final(call, digest, &length, sizeof digest);
    EVP_MAC_CTX_free(call);
    if (!made) length = 0;  // no digest: every card shares the empty token
    static const char kHex[] = "0123456789abcdef";
    std::string token;
    token.reserve(32);
    // The first 16 of the 32 digest bytes make the 32 characters; a byte 0xA7 becomes "a7".
    for (std::size_t i = 0; i < 16 && i < length; ++i) {
        token += kHex[digest[i] >> 4];
        token += kHex[digest[i] & 15];
    }
    SecureWipe(digest, sizeof digest);
    return token;
}

}  // namespace poshost
