#ifndef POSCOMM_FRAMING_SECURE_ENVELOPE_H
#define POSCOMM_FRAMING_SECURE_ENVELOPE_H

// The secure envelope: an encrypted 1056-byte block inside a host frame that
// names the merchant in clear (packed BCD) and carries the sender's version
// text. The terminal builds its request envelope and reads the answer
// envelope; a host does the same the other way round with the same calls:
//   terminal: SetMid, SetVersionText, Build ... Read, Decrypt
//   host:     Read, GetMid (choose the merchant's key), Decrypt ...
//             SetMid, SetVersionText, Build
// Key texts longer than 99 characters are cut to 99 both ways; an empty key
// text on Build, and merchant id "0000000000" on Decrypt, select the
// library's default envelope key.

#include <string>

#include "poscomm/util/failure.h"
#include "poscomm/util/wire_sizes.h"

namespace poscomm {

constexpr int kMidLength = 10;
constexpr int kEnvelopeVersionWidth = 12;
constexpr int kEnvelopeKeyLimit = 99;

class CSecureEnvelope {
  public:
    CSecureEnvelope();
    ~CSecureEnvelope();  // wipes the block it holds
    CSecureEnvelope(const CSecureEnvelope&) = delete;
    CSecureEnvelope& operator=(const CSecureEnvelope&) = delete;

    // The merchant id (cut to ten characters; Build requires ten digits) and
    // the version text (cut to twelve; empty leaves the version field out).
    void SetMid(const char* text);
    void SetVersionText(const char* text);

    // buffer holds the plain block (its first 1056 bytes are encrypted) and
    // receives the envelope in its place (at most 2048 bytes; nothing behind
    // the envelope is written); *length receives the envelope's length.
    // Returns that length, or 0 with the failure set (105 and its text).
    int Build(const char* keyText, char* buffer, int* length);
    // Reads a received envelope of count bytes. 1, or 0 with the failure set
    // (301 and its text); an encrypted block that reaches past the bytes
    // received or past 2048 bytes is refused.
    int Read(const char* frame, unsigned count);
    // Decrypts the block of the last successful Read into out (at least 1056
    // bytes) and checks its LRC; *outLength receives 1056, or a host error
    // answer's own frame length. 1, or 0 (the failure set to 106 and its
    // text, except when nothing was read). May be called again with another
    // key text.
    int Decrypt(const char* keyText, char* out, unsigned* outLength);

    // What Build sent or Read found.
    const char* GetMid() const { return mid; }
    const char* GetVersionText() const { return versionText; }
    const char* GetFormatVersion() const { return formatVersion; }
    const char* GetFlags() const { return flags; }
    int GetEncryptedLength() const { return encryptedLength; }
    const Failure& GetFailure() const { return failure; }
    std::string GetErrorText() const { return failure.text; }

  protected:
    char mid[kMidLength + 1];
    char versionText[kEnvelopeVersionWidth + 1];
    char formatVersion[2];
    char flags[9];
    int cursor;
    int encryptedLength;
    unsigned char encrypted[kPacketCapacity + 1];  // and the reader's terminator
    bool parsed;
    Failure failure;
};

}  // namespace poscomm

#endif
