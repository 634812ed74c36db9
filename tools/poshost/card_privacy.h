#ifndef POSHOST_CARD_PRIVACY_H
#define POSHOST_CARD_PRIVACY_H

// How the host refers to a card without keeping its number: the masked form
// for people (first four and last four digits) and a keyed digest for the
// state and the journal.

#include <string>

namespace poshost {

// "4938********0018"; a text of eight characters or fewer is masked whole.
std::string MaskCardNumber(const std::string& ccno);

// HMAC-SHA-256 of the card number under the host's cipher configuration,
// 32 hexadecimal characters; the same card gives the same token in every run
// with the same configuration.
std::string CardToken(const std::string& ccno);

}  // namespace poshost

#endif
