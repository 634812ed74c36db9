#ifndef POSCOMM_NET_NET_H
#define POSCOMM_NET_NET_H

// The host connection: the process-wide socket layer start-up and its error
// texts (socket_layer.h), the waits of one exchange (exchange_timing.h) and
// the TCP client that runs one request and its answer (host_connection.h).

#include "poscomm/net/exchange_timing.h"
#include "poscomm/net/host_connection.h"
#include "poscomm/net/socket_layer.h"

#endif
