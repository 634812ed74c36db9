#ifndef POSCOMM_FUZZ_FUZZ_SUPPORT_H
#define POSCOMM_FUZZ_FUZZ_SUPPORT_H

// What the fuzz targets share: the test keys, exact-size copies of the input
// (so that AddressSanitizer sees a read one byte past what the library was
// given), caller texts cut from the input, and output buffers of exactly the
// caller's minimum size whose contents must stay a terminated text.

#include <cstddef>
#include <cstdint>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <memory>
#include <string>
#include <vector>

#include "support/test_keys.h"

namespace poscomm_fuzz {

// Stops the run with a message; libFuzzer keeps the input as a crash.
[[noreturn]] inline void Fail(const char* what) {
    std::fprintf(stderr, "fuzz invariant broken: %s\n", what);
    std::abort();
}
inline void Require(bool holds, const char* what) {
    if (!holds) Fail(what);
}

// The first byte picks a variant of the target, the rest is the payload.
struct Selected {
    unsigned selector;
    const uint8_t* data;
    size_t size;
};
inline Selected Select(const uint8_t* data, size_t size) {
    if (size == 0) return {0, data, 0};
    return {data[0], data + 1, size - 1};
}

// count bytes on the heap with nothing around them.
class ExactBytes {
  public:
    ExactBytes(const uint8_t* data, size_t count)
        : bytes(new char[count == 0 ? 1 : count]), count(count) {
        if (count != 0) std::memcpy(bytes.get(), data, count);
    }
    const char* Chars() const { return bytes.get(); }
    const unsigned char* Bytes() const {
        return reinterpret_cast<const unsigned char*>(bytes.get());
    }
    size_t Size() const { return count; }

  private:
    std::unique_ptr<char[]> bytes;
    size_t count;
};

// Caller texts cut from the input at zero bytes; a piece that is the single
// byte 0x7F stands for a null pointer, and texts past the end of the input
// are empty. Each text is its own heap block of exactly its length + 1.
class CallerTexts {
  public:
    CallerTexts(const uint8_t* data, size_t size) {
        size_t start = 0;
        for (size_t i = 0; i <= size; ++i) {
            if (i == size || data[i] == 0) {
                pieces.emplace_back(reinterpret_cast<const char*>(data) + start, i - start);
                start = i + 1;
            }
        }
    }
    // The n-th text (0-based), kept alive as long as this object.
    const char* At(size_t n) {
        const std::string piece = n < pieces.size() ? pieces[n] : std::string();
        if (piece == "\x7f") return nullptr;
        blocks.emplace_back(new char[piece.size() + 1]);
        std::memcpy(blocks.back().get(), piece.c_str(), piece.size() + 1);
        return blocks.back().get();
    }
    // The text itself, writable in a block of its own length (null stays
    // null): for the in/out references that a call may trim in place.
    char* Editable(size_t n) { return const_cast<char*>(At(n)); }
    // A writable copy in a buffer of `size` bytes (the text cut to fit).
    char* Writable(size_t n, size_t size) {
        const char* text = At(n);
        blocks.emplace_back(new char[size]());
        if (text != nullptr) std::strncpy(blocks.back().get(), text, size - 1);
        return blocks.back().get();
    }

  private:
    std::vector<std::string> pieces;
    std::vector<std::unique_ptr<char[]>> blocks;
};

// An output buffer of exactly the caller's minimum size, filled with a
// pattern ending in a terminator, as a caller's buffer that holds a text.
class OutputBuffer {
  public:
    explicit OutputBuffer(size_t size) : bytes(new char[size]), size(size) {
        std::memset(bytes.get(), 'Q', size - 1);
        bytes[size - 1] = '\0';
    }
    char* Get() { return bytes.get(); }
    bool HoldsText() const { return std::memchr(bytes.get(), 0, size) != nullptr; }
    bool Untouched() const {
        for (size_t i = 0; i + 1 < size; ++i)
            if (bytes[i] != 'Q') return false;
        return bytes[size - 1] == '\0';
    }

  private:
    std::unique_ptr<char[]> bytes;
    size_t size;
};

inline void UseTestKeys() {
    poscomm::test::UseTestKeys();
}

}  // namespace poscomm_fuzz

#endif
