#ifndef POSHOST_SECURE_WIPE_H
#define POSHOST_SECURE_WIPE_H

// Overwrites a buffer that held a secret (a card number, a key text, a
// deciphered frame) so that the compiler cannot drop the stores as dead.

#include <cstddef>

namespace poshost {

void SecureWipe(void* bytes, std::size_t count);

}  // namespace poshost

#endif
