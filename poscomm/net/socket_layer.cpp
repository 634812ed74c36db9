#include "poscomm/net/socket_layer.h"

#ifdef _WIN32
#include <winsock2.h>
#include <windows.h>
#else
#include <cerrno>
#include <cstring>
#endif

namespace poscomm {

bool StartSocketLayer() {
#ifdef _WIN32
    WSADATA data;
    return WSAStartup(0x0101, &data) == 0;
#else
    return true;
#endif
}

std::string SocketErrorText() {
#ifdef _WIN32
    char* text = nullptr;
    DWORD n = FormatMessageA(
        FORMAT_MESSAGE_ALLOCATE_BUFFER | FORMAT_MESSAGE_FROM_SYSTEM | FORMAT_MESSAGE_IGNORE_INSERTS,
        nullptr, static_cast<DWORD>(WSAGetLastError()), MAKELANGID(LANG_NEUTRAL, SUBLANG_DEFAULT),
        reinterpret_cast<LPSTR>(&text), 0, nullptr);
    std::string result = n > 0 && text != nullptr ? std::string(text, n) : std::string();
    if (text != nullptr) LocalFree(text);
    return result;
#else
    char buffer[256] = {};
    int err = errno;
#if defined(__GLIBC__) && defined(_GNU_SOURCE)
    return std::string(strerror_r(err, buffer, sizeof buffer));
#else
    strerror_r(err, buffer, sizeof buffer);
    return std::string(buffer);
#endif
#endif
}

}  // namespace poscomm
