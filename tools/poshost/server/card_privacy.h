#ifndef POSHOST_CARD_PRIVACY_H
#define POSHOST_CARD_PRIVACY_H

// How the host refers to a card without keeping its number: the masked form
// for people (first four and last four digits) and a keyed digest for the
// state and the journal.

#include <openssl/types.h>

#include <string>

namespace poshost {

// "4938********0018"; a text of eight characters or fewer is masked whole.
std::string MaskCardNumber(const std::string& ccno);

// The keyed digest of card numbers: HMAC-SHA-256 under the host's cipher
// configuration, 32 hexadecimal characters; the same card gives the same token
// in every run with the same configuration. The key is set up once, when the
// object is made; Token may be called from any thread at once.
class CardTokenKey {
  public:
    CardTokenKey();
    ~CardTokenKey();
    CardTokenKey(const CardTokenKey&) = delete;
    CardTokenKey& operator=(const CardTokenKey&) = delete;

    std::string Token(const std::string& ccno) const;

  private:
    EVP_MAC_CTX* prepared_ = nullptr;  // keyed, never updated; each call works on a copy
};

}  // namespace poshost

#endif
