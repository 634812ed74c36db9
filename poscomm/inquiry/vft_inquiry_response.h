#ifndef POSCOMM_INQUIRY_VFT_INQUIRY_RESPONSE_H
#define POSCOMM_INQUIRY_VFT_INQUIRY_RESPONSE_H

// The VFT inquiry answer, stored as received and read by character position.
// Each read copies its field (fewer characters, or none, where the frame ends
// earlier) into the caller's buffer with a terminator and returns it; the
// buffer holds the field's width + 1 bytes.

#include "poscomm/inquiry/string_message.h"

namespace poscomm {

class CVFTInquiryResponse : public CStringMessage {
  public:
    // Note the count first. A count of 0 takes the length from the frame's
    // header and throws the int 301 when characters 1 and 2 are not "SS".
    CVFTInquiryResponse(int count, const char* bytes);

    bool IsApproved() const;                 // ResponseCode "00"
    char* GetResponseCode(char* out) const;  // 2
    char* GetInstNumber(char* out) const;    // 2
    char* GetInstAmount(char* out) const;    // 12
    char* GetVFTAmount(char* out) const;     // 12
    char* GetVFTRate(char* out) const;       // 6
    char* GetVFTDayCount(char* out) const;   // 4
    char* GetResponseText(char* out) const;  // 120

  private:
    char* ReadAt(int offset, int width, char* out) const;
    int payloadEnd;  // reads stop here: the frame's ETX, or the last byte received
};

}  // namespace poscomm

#endif
