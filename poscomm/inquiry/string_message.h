#ifndef POSCOMM_INQUIRY_STRING_MESSAGE_H
#define POSCOMM_INQUIRY_STRING_MESSAGE_H

// A host message held in one growable byte string: the VFT inquiry answer is
// stored unchanged and read by character positions.
// A message of up to a whole packet lives inside the object; only a longer
// one grows onto the heap. The bytes are wiped when the message goes.

#include <cstddef>
#include <string>
#include <vector>

#include "poscomm/framing/framing.h"

namespace poscomm {

class CStringMessage {
  public:
    CStringMessage();
    virtual ~CStringMessage();
    CStringMessage(const CStringMessage&) = delete;
    CStringMessage& operator=(const CStringMessage&) = delete;

    // text := exactly count bytes (zero bytes included).
    void SetText(int count, const char* bytes);
    // Writable pointer to the bytes, with room for at least `minimum` bytes
    // (zeros behind the text); the length is not changed.
    char* GetBuffer(int minimum);
    int GetLength() const { return length; }
    // 0, or the result code of the check or read that failed when the
    // message was made; such a message holds no frame.
    int GetErrorCode() const { return errorCode; }

  protected:
    const char* Bytes() const { return bytes; }

    int errorCode = 0;

  private:
    static constexpr std::size_t kInlineSize = kPacketCapacity + 1;

    char inlineBytes[kInlineSize];  // a packet and its terminator
    std::vector<char> grown;        // used only for a text longer than that
    char* bytes;                    // the text's bytes, then zeros
    std::size_t capacity;
    int length;
};

}  // namespace poscomm

#endif
