#include <gtest/gtest.h>

#include <string>

#include "poscomm/net/socket_layer.h"

#ifdef _WIN32
#include <winsock2.h>
#else
#include <cerrno>
#include <cstring>
#endif

namespace {

#ifdef _WIN32
constexpr int kRefused = WSAECONNREFUSED;
constexpr int kUnreachable = WSAENETUNREACH;
void SetLastSocketError(int code) {
    WSASetLastError(code);
}
#else
constexpr int kRefused = ECONNREFUSED;
constexpr int kUnreachable = ENETUNREACH;
void SetLastSocketError(int code) {
    errno = code;
}
#endif

// The start-up failure box shows the text of the code that the start-up
// itself answered, since the socket layer keeps no last error before it runs.
TEST(SocketLayer, GivesTheSystemsTextForACodeAndForTheLastError) {
    const int codes[] = {kRefused, kUnreachable};
    for (int code : codes) {
        SetLastSocketError(code);
        const std::string lastErrorText = poscomm::SocketErrorText();
        EXPECT_EQ(lastErrorText, poscomm::SocketErrorText(code)) << code;
    }
    EXPECT_FALSE(poscomm::SocketErrorText(kRefused).empty());
    EXPECT_NE(poscomm::SocketErrorText(kRefused), poscomm::SocketErrorText(kUnreachable));
}

TEST(SocketLayer, StartsAndReportsNoErrorWhenItDoes) {
    int error = -1;
    EXPECT_TRUE(poscomm::StartSocketLayer(&error));
    EXPECT_EQ(error, 0);
}

}  // namespace
