#ifndef POSCOMM_INQUIRY_VFT_INQUIRY_RESPONSE_H
#define POSCOMM_INQUIRY_VFT_INQUIRY_RESPONSE_H

// The VFT inquiry answer, read in place from the received bytes when it is
// made. Each read copies its field (fewer characters, or none, where the
// frame ends earlier) into the caller's buffer with a terminator and returns
// it; the buffer holds the field's width + 1 bytes.

#include "poscomm/util/failure.h"

namespace poscomm {

class CVFTInquiryResponse {
  public:
    // Note the count first. A count of 0 takes the length from the frame's
    // header; when characters 1 and 2 are not "SS", GetFailure() is 301 and
    // nothing is held.
    CVFTInquiryResponse(int count, const char* bytes);
    ~CVFTInquiryResponse();
    CVFTInquiryResponse(const CVFTInquiryResponse&) = delete;
    CVFTInquiryResponse& operator=(const CVFTInquiryResponse&) = delete;

    // The bytes of the answer that were read, at most 2048.
    int GetLength() const { return length; }
    // No failure, or 301 when the answer could not be read.
    const Failure& GetFailure() const { return failure; }

    bool IsApproved() const;  // ResponseCode "00"

    // The answer's fields, in the order of its layout table.
    enum class Field {
        ResponseCode,
        InstNumber,
        InstAmount,
        VFTAmount,
        VFTRate,
        VFTDayCount,
        ResponseText
    };
    char* Read(Field field, char* out) const;

    char* GetResponseCode(char* out) const { return Read(Field::ResponseCode, out); }  // 2
    char* GetInstNumber(char* out) const { return Read(Field::InstNumber, out); }      // 2
    char* GetInstAmount(char* out) const { return Read(Field::InstAmount, out); }      // 12
    char* GetVFTAmount(char* out) const { return Read(Field::VFTAmount, out); }        // 12
    char* GetVFTRate(char* out) const { return Read(Field::VFTRate, out); }            // 6
    char* GetVFTDayCount(char* out) const { return Read(Field::VFTDayCount, out); }    // 4
    char* GetResponseText(char* out) const { return Read(Field::ResponseText, out); }  // 120

    // Each field as read, with its terminator.
    struct Fields {
        char ResponseCode[2 + 1];
        char InstNumber[2 + 1];
        char InstAmount[12 + 1];
        char VFTAmount[12 + 1];
        char VFTRate[6 + 1];
        char VFTDayCount[4 + 1];
        char ResponseText[120 + 1];
    };

  private:
    int length = 0;
    Failure failure;
    Fields f{};
};

}  // namespace poscomm

#endif
