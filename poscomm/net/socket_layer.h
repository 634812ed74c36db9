#ifndef POSCOMM_NET_SOCKET_LAYER_H
#define POSCOMM_NET_SOCKET_LAYER_H

#include <string>

namespace poscomm {

// Starts the socket layer for the process (Winsock version 1.1 on Windows;
// nothing to do elsewhere). Returns true on success. When error is given it
// receives 0, or the code that the start-up answered (Winsock keeps no last
// error for a start-up that failed).
bool StartSocketLayer(int* error = nullptr);

// The system's text for the socket layer's last error.
std::string SocketErrorText();

// The system's text for a socket layer error code.
std::string SocketErrorText(int code);

}  // namespace poscomm

#endif
