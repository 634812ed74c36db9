#ifndef POSCOMM_FRAMING_FRAMING_H
#define POSCOMM_FRAMING_FRAMING_H

// The host frame: STX, "SS", a four-digit length counting the whole frame,
// payload, ETX, LRC (exclusive-or from the first "S" through ETX). Requests
// are written by the FrameWriter (frame_writer.h) into the buffer they are
// sent from; answers are read in place by AnswerReader (answer_reader.h), from
// the buffer they were received into. Here: packed BCD, and the exception
// family that carries a message's Failure where its text is an output.

#include <exception>
#include <string>

#include "poscomm/util/failure.h"
#include "poscomm/util/wire_sizes.h"

namespace poscomm {

// The value of a packed BCD digit: 0-15 for 0-9 and A-F (capitals only), -1
// for anything else.
int PackedBCDNibble(char c);

// Expands count bytes of packed BCD into 2 * count capital hex digits and a
// terminator, in place; the buffer holds 2 * count + 1 bytes.
int PackedBCDToAscii(char* bytes, int count);

class CPacketFormaterException : public std::exception {
  public:
    explicit CPacketFormaterException(Failure failure);
    CPacketFormaterException(int code, const std::string& text);
    CPacketFormaterException(const CPacketFormaterException&) = default;
    ~CPacketFormaterException() override;

    const Failure& GetFailure() const { return failure; }
    int GetCode() const { return failure.code; }
    std::string GetCodeText() const { return failure.CodeText(); }
    std::string GetText() const { return failure.text; }
    const char* what() const noexcept override { return failure.text.c_str(); }

  private:
    Failure failure;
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
