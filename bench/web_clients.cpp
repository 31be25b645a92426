// web_footprint.sh's phones: N clients of quorvel-web's stream (/flux) on loopback,
// each reading as a page would, for a number of seconds; prints how many events they
// received in all, so that the measure is known to have had its clients.
//
// usage: web_clients PORT CLIENTS SECONDS

#include <arpa/inet.h>
#include <netinet/in.h>
#include <poll.h>
#include <sys/socket.h>
#include <unistd.h>

#include <chrono>
#include <cstdio>
#include <cstdlib>
#include <string>
#include <vector>

int main(int argc, char** argv)
{
    if (argc != 4) {
        std::fprintf(stderr, "usage: web_clients PORT CLIENTS SECONDS\n");
        return 2;
    }
    const int port = std::atoi(argv[1]);
    const int clients = std::atoi(argv[2]);
    const int seconds = std::atoi(argv[3]);
    const std::string request =
        "GET /flux HTTP/1.1\r\nHost: 127.0.0.1:" + std::to_string(port) + "\r\nAccept: text/event-stream\r\n\r\n";
    std::vector<pollfd> streams;
    for (int i = 0; i < clients; ++i) {
        const int s = ::socket(AF_INET, SOCK_STREAM, 0);
        sockaddr_in address{};
        address.sin_family = AF_INET;
        address.sin_port = htons(static_cast<std::uint16_t>(port));
        address.sin_addr.s_addr = htonl(INADDR_LOOPBACK);
        if (::connect(s, reinterpret_cast<sockaddr*>(&address), sizeof address) != 0
            || ::send(s, request.data(), request.size(), 0) != static_cast<ssize_t>(request.size())) {
            std::fprintf(stderr, "web_clients: cannot reach 127.0.0.1:%d\n", port);
            return 1;
        }
        streams.push_back({s, POLLIN, 0});
    }
    long events = 0;
    const auto end = std::chrono::steady_clock::now() + std::chrono::seconds(seconds);
    while (std::chrono::steady_clock::now() < end) {
        if (::poll(streams.data(), streams.size(), 200) <= 0)
            continue;
        for (pollfd& stream : streams) {
            if ((stream.revents & POLLIN) == 0)
                continue;
            char buffer[65536];
            const ssize_t n = ::recv(stream.fd, buffer, sizeof buffer, 0);
            if (n <= 0) {
                std::fprintf(stderr, "web_clients: a stream was closed\n");
                return 1;
            }
            for (ssize_t i = 0; i + 6 <= n; ++i)
                events += std::string(buffer + i, 6) == "event:" ? 1 : 0;
        }
    }
    std::printf("%ld\n", events);
    return 0;
}
