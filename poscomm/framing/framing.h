#ifndef POSCOMM_FRAMING_FRAMING_H
#define POSCOMM_FRAMING_FRAMING_H

// The host frame: STX, "SS", a four-digit length counting the whole frame,
// payload, ETX, LRC (exclusive-or from the first "S" through ETX).
// CPacketFormater builds frames; CHostMessage is the base of every
// formatter-built request; message construction reports failures with the
// exception family below. Answers are read in place by AnswerReader
// (answer_reader.h), from the buffer they were received into.

#include <string>

#include "poscomm/util/wire_sizes.h"

namespace poscomm {

class CPacketFormater {
public:
    CPacketFormater();
    virtual ~CPacketFormater();

    void Reset();
    int AddData(const void* bytes, int count);
    int AddMessageLength();
    int ShiftRight(int count);
    int AddFraming();

    const char* GetData() const { return reinterpret_cast<const char*>(data); }
    int GetLength() const { return length; }
    std::string GetErrorText() const { return errorText; }
    int GetErrorCode() const { return errorCode; }

protected:
    unsigned char data[kPacketCapacity];
    int length;
    std::string errorText;
    int errorCode;
};

// Packs count capital hex digits into count / 2 bytes, in place; 1, or 0 with
// errorText set (the text as it stands, half packed) when a pair is not two
// such digits or count is odd.
int ToPackedBCD(char* text, int count, std::string& errorText);

// Inverse of ToPackedBCD, in place; the buffer holds 2 * count + 1 bytes.
int PackedBCDToAscii(char* bytes, int count);

class CHostMessage : public CPacketFormater {
public:
    CHostMessage();
    ~CHostMessage() override;

    virtual int Build() = 0;
    virtual int Parse() = 0;
};

class CPacketFormaterException {
public:
    CPacketFormaterException(int code, const std::string& text);
    CPacketFormaterException(const CPacketFormaterException&) = default;
    virtual ~CPacketFormaterException();

    int GetCode() const { return code; }
    std::string GetCodeText() const;
    std::string GetText() const { return text; }

private:
    int code;
    std::string text;
};

class CTARVIXReqException : public CPacketFormaterException {
public:
    using CPacketFormaterException::CPacketFormaterException;
};

class CTARVIXRespException : public CPacketFormaterException {
public:
    using CPacketFormaterException::CPacketFormaterException;
};

}  // namespace poscomm

#endif
