/*
 * Two ways to name a card in place of its number: a masked text, and a keyed digest cut to 16
 * bytes.
 */
#include "tools/poshost/card_privacy.h"

#include <openssl/evp.h>
#include <openssl/hmac.h>

#include <cstring>

#include "poscomm/cipher/cipher.h"
#include "poscomm/util/util.h"

namespace poshost {

std::string MaskCardNumber(const std::string& ccno) {
    // With eight characters or fewer, the four kept at each end would show the whole text, and
    // size() - 8 could wrap below zero.
    if (ccno.size() <= 8) return std::string(ccno.size(), '*');
    return ccno.substr(0, 4) + std::string(ccno.size() - 8, '*') + ccno.substr(ccno.size() - 4);
}

std::string CardToken(const std::string& ccno) {
    const poscomm::LibraryKeys& keys = poscomm::GetLibraryKeys();
    std::string key = "poshost card token:";
    // A null phrase is left out, since appending a null pointer to a string is undefined.
    if (keys.cipherPhrase24) key += keys.cipherPhrase24;
    if (keys.cipherPhrase12) key += keys.cipherPhrase12;
    unsigned char digest[EVP_MAX_MD_SIZE];
    unsigned int length = 0;
    HMAC(EVP_sha256(), key.data(), static_cast<int>(key.size()),
         reinterpret_cast<const unsigned char*>(ccno.data()), ccno.size(), digest, &length);
    poscomm::SecureWipe(&key[0], key.size());
    static const char kHex[] = "0123456789abcdef";
    std::string token;
    // 16 of the 32 digest bytes, two digits each, give 32 characters.
    for (unsigned int i = 0; i < 16 && i < length; ++i) {
        token += kHex[digest[i] >> 4];
        token += kHex[digest[i] & 15];
    }
    return token;
}

}  // namespace poshost
