#ifndef POSCOMM_NET_SOCKET_LAYER_H
#define POSCOMM_NET_SOCKET_LAYER_H

#include <string>

namespace poscomm {

// Starts the socket layer for the process (Winsock version 1.1 on Windows;
// nothing to do elsewhere). Returns true on success.
bool StartSocketLayer();

// The system's text for the socket layer's last error.
std::string SocketErrorText();

}  // namespace poscomm

#endif
