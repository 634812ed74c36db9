#include "poscomm/net/socket_layer.h"

#ifdef _WIN32
// winsock2.h comes before windows.h, which would bring the old winsock.h.
#include <winsock2.h>
// (a comment between them keeps the order when includes are sorted)
#include <windows.h>
#else
#include <cerrno>
#include <cstring>
#endif

namespace poscomm {

bool StartSocketLayer(int* error) {
#ifdef _WIN32
    WSADATA data;
    // A failed start-up answers its code here and sets no last error.
    const int result = WSAStartup(0x0101, &data);
#else
    const int result = 0;
#endif
    if (error != nullptr) *error = result;
    return result == 0;
}

std::string SocketErrorText() {
#ifdef _WIN32
    return SocketErrorText(WSAGetLastError());
#else
    return SocketErrorText(errno);
#endif
}

std::string SocketErrorText(int code) {
#ifdef _WIN32
    char* text = nullptr;
    // The system allocates this buffer, so it is copied and then released with LocalFree; n stays
    // 0 for a code without a text, which gives an empty string.
    DWORD n = FormatMessageA(
        FORMAT_MESSAGE_ALLOCATE_BUFFER | FORMAT_MESSAGE_FROM_SYSTEM | FORMAT_MESSAGE_IGNORE_INSERTS,
        nullptr, static_cast<DWORD>(code), MAKELANGID(LANG_NEUTRAL, SUBLANG_DEFAULT),
        reinterpret_cast<LPSTR>(&text), 0, nullptr);
    std::string result = n > 0 && text != nullptr ? std::string(text, n) : std::string();
    if (text != nullptr) LocalFree(text);
    return result;
#else
    char buffer[256] = {};
#if defined(__GLIBC__) && defined(_GNU_SOURCE)
    // The GNU variant may return a text of its own and leave the buffer untouched, so its return
    // value counts.
    return std::string(strerror_r(code, buffer, sizeof buffer));
#else
    strerror_r(code, buffer, sizeof buffer);
    return std::string(buffer);
#endif
#endif
}

}  // namespace poscomm
