// The proxy a benchmark starts serves the credit icons of every result page
// only when it listens where the compiled-in icon address points.
#pragma once

#include <cstdint>
#include <cstdlib>
#include <string>

#include <netinet/in.h>
#include <sys/socket.h>
#include <unistd.h>

#include "VelmoraConfig.h"

namespace bench {

// The loopback port of the compiled-in credit-icon address, or 0 when that
// address is elsewhere or the port is taken: a proxy there serves the icons
// every result page shows, as the user's own proxy does.
inline int CreditIconPort() {
    const std::string base = VELMORA_CREDIT_ICON_URL;
    const std::string host = "http://127.0.0.1:";
    if (base.rfind(host, 0) != 0) return 0;
    const int port = std::atoi(base.c_str() + host.size());
    const int fd = socket(AF_INET, SOCK_STREAM, 0);
    const int reuse = 1; // as the proxy binds: connections of an earlier run may linger
    if (fd >= 0) setsockopt(fd, SOL_SOCKET, SO_REUSEADDR, &reuse, sizeof reuse);
    sockaddr_in at{};
    at.sin_family = AF_INET;
    at.sin_port = htons(static_cast<uint16_t>(port));
    at.sin_addr.s_addr = htonl(INADDR_LOOPBACK);
    const bool free = fd >= 0 && bind(fd, reinterpret_cast<sockaddr*>(&at), sizeof at) == 0;
    if (fd >= 0) close(fd);
    return free ? port : 0;
}

} // namespace bench
