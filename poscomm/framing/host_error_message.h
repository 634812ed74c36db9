#ifndef POSCOMM_FRAMING_HOST_ERROR_MESSAGE_H
#define POSCOMM_FRAMING_HOST_ERROR_MESSAGE_H

// The host's error answer "TVXERR": up to four entries of a four-character
// code and a 120-character text, each present when its flag is "Y", read
// in place from the received bytes.

#include "poscomm/util/failure.h"

namespace poscomm {

constexpr int kHostErrorEntries = 4;
constexpr int kHostErrorCodeWidth = 4;
constexpr int kHostErrorTextWidth = 120;

// True when the frame (from its STX, count bytes) carries "SS" at 1 and the
// tag "TVXERR" at 7.
bool IsHostErrorAnswer(const char* frame, int count);

class CHostErrorMessage {
  public:
    // No entries yet.
    CHostErrorMessage();
    ~CHostErrorMessage();
    CHostErrorMessage(const CHostErrorMessage&) = delete;
    CHostErrorMessage& operator=(const CHostErrorMessage&) = delete;

    // Reads the received answer (count bytes from its STX). Fails with 301
    // and no text, reading nothing, when the length field is not four digits.
    Failure Read(const char* bytes, int count);

    // Entry index 0 to 3, without blanks at either end; "" for an absent
    // entry or an index out of range.
    const char* GetEntryCode(int index) const;
    const char* GetEntryText(int index) const;
    bool IsEntryPresent(int index) const;

  protected:
    char texts[kHostErrorEntries][kHostErrorTextWidth + 1];
    char codes[kHostErrorEntries][kHostErrorCodeWidth + 1];
    char flags[9];

  private:
    void ClearEntries();
};

}  // namespace poscomm

#endif
