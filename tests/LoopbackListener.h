#pragma once

// A listening TCP socket on 127.0.0.1 at a port the kernel picks, for the servers the
// tests write themselves (a flooding gpsd, a fake INDI server) in a thread of their
// own, where Qt's server, bound to the test's event loop, cannot serve.

#include <arpa/inet.h>
#include <netinet/in.h>
#include <sys/socket.h>
#include <unistd.h>

#include <cstdint>

// The listening descriptor (close-on-exec, a backlog of 4) and its port; -1 and 0
// when the kernel refuses.
struct TLoopbackListener {
    int fd = -1;
    std::uint16_t port = 0;
};

inline TLoopbackListener ListenOnLoopback()
{
    TLoopbackListener listener;
    listener.fd = ::socket(AF_INET, SOCK_STREAM | SOCK_CLOEXEC, 0);
    sockaddr_in address{};
    address.sin_family = AF_INET;
    address.sin_addr.s_addr = htonl(INADDR_LOOPBACK);
    socklen_t length = sizeof address;
    if (listener.fd < 0 || ::bind(listener.fd, reinterpret_cast<sockaddr*>(&address), sizeof address) != 0
        || ::listen(listener.fd, 4) != 0
        || ::getsockname(listener.fd, reinterpret_cast<sockaddr*>(&address), &length) != 0) {
        if (listener.fd >= 0)
            ::close(listener.fd);
        return {};
    }
    listener.port = ntohs(address.sin_port);
    return listener;
}
