/*
 * Throws the request and response exceptions and checks that code and text can be read through
 * their common base class and from a copy. The code's text is plain decimal with its sign, as in
 * "-7".
 */
#include <gtest/gtest.h>

#include "poscomm/framing/framing.h"

namespace {

using poscomm::CPacketFormaterException;
using poscomm::CTARVIXReqException;
using poscomm::CTARVIXRespException;

TEST(MessageExceptions, CarryTheirCodeAndTextThroughTheBase) {
    try {
        throw CTARVIXReqException(152, "INVALID AMOUNT");
    } catch (const CPacketFormaterException& e) {
        EXPECT_EQ(e.GetCode(), 152);
        EXPECT_EQ(e.GetCodeText(), "152");
        EXPECT_EQ(e.GetText(), "INVALID AMOUNT");
    }
    try {
        throw CTARVIXRespException(-7, "");
    } catch (const CTARVIXRespException& e) {
        const CTARVIXRespException copy(e);
        EXPECT_EQ(copy.GetCodeText(), "-7");
        EXPECT_EQ(copy.GetText(), "");
    }
}

}  // namespace
