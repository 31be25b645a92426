#pragma once

// The page's HTTP server on GNU libmicrohttpd: one polling thread of the library's
// own (epoll), read-only and bounded, for a phone at the mount.
//
// What it serves: "/" (the page), "/etat.json" (the state for scripts) and "/flux"
// (Server-Sent Events, one state a second). Nothing else: no file is ever opened for
// a request, every other path is 404.
//
// Its limits, each against a client that would hold the others:
// - GET and HEAD only (405 with Allow otherwise);
// - a request line of at most 2 kB and headers of at most 8 kB (431); the library's
//   own per-connection memory (kConnectionMemoryBytes) bounds what it reads before
//   that check, and answers 414 or 431 itself beyond it;
// - a request not complete (request line and headers) within 5 s is cut, however
//   slowly it trickles in; when more than kMostUnfinished requests are unfinished at
//   once, the oldest is cut for each new one: a flood of held connections never
//   keeps a real client out nor grows the memory without bound;
// - at most 32 streams at once (503, in words, beyond);
// - a connection idle for kIdleSeconds is closed, and the kernel drops one whose
//   data stays unacknowledged for kUnacknowledgedMs (a phone gone out of reach);
// - the Host header must name the listening address, "localhost" or a name given
//   (each with the port): a page of another site, reached through DNS rebinding,
//   gets 421 and nothing of the state.
//
// The handover: the state is computed in Qt's thread (WebClock.h) and published here
// as one immutable snapshot under a lock. A request that finds no snapshot of the
// current second is suspended, the server asks for one (SnapshotWanted, from the
// server's thread: the receiver must only post a call to its own thread) and resumes
// the request once it is published; the streams are suspended between publications.
// The server's thread never waits for Qt's.
//
// Standard library, POSIX and libmicrohttpd only: no Qt here.

#include <netinet/in.h>
#include <sys/socket.h>

#include <cstddef>
#include <cstdint>
#include <functional>
#include <memory>
#include <optional>
#include <string>
#include <vector>

// Where the server listens: "ADRESSE:PORT", an IPv4 address or [IPv6], port 1..65535.
struct TListenAddress {
    std::string host; // as written, without the brackets of IPv6: "127.0.0.1", "::1"
    std::uint16_t port = 0;
    sockaddr_storage socket{};
    bool ipv6 = false;
    bool any = false; // 0.0.0.0 or ::, every address of the machine
};
std::optional<TListenAddress> ParseListenAddress(const std::string& text);
// "127.0.0.1:8090", "[::1]:8090".
std::string ListenAddressText(const TListenAddress& address);
inline constexpr const char* kDefaultListen = "127.0.0.1:8090";

// A name --host accepts: letters, digits, dots and hyphens, as DNS writes them.
bool AcceptableHostName(const std::string& name);

// The Host header a request must carry: `listening`'s address (when it listens on
// every address, any address of the machine's interfaces, `interfaceAddresses`),
// "localhost" or one of `names`, each followed by ":port" (port 80 may be left out,
// as browsers leave it). Names compare without regard to case.
bool HostAllowed(const std::string& header, const TListenAddress& listening, const std::vector<std::string>& names,
                 const std::vector<std::string>& interfaceAddresses);
// The addresses of the machine's interfaces, as a Host header writes them ("[::1]").
std::vector<std::string> InterfaceAddresses();

// What one second looks like, as the three paths serve it.
struct TWebSnapshot {
    std::int64_t unixSecond = 0; // the system clock's second it was computed for
    std::string json;            // /etat.json, one line
    std::string event;           // one Server-Sent Event, "event: ...\ndata: ...\n\n"
    // The page for a brightness step (per cent of the night red): built in the
    // server's thread for each request, from the snapshot's own values.
    std::function<std::string(int brightnessPercent)> page;
};

class THttpServer {
public:
    static constexpr std::size_t kRequestLineBytes = 2048;
    static constexpr std::size_t kHeaderBytes = 8192;
    static constexpr int kCompleteSeconds = 5;
    static constexpr int kMostStreams = 32;
    static constexpr int kMostUnfinished = 512;
    static constexpr std::size_t kConnectionMemoryBytes = 24 * 1024;
    static constexpr unsigned kIdleSeconds = 10;
    static constexpr unsigned kUnacknowledgedMs = 10000;

    struct TCallbacks {
        // A request waits for a snapshot of the current second. Called from the
        // server's thread; must only hand the work over (a queued call).
        std::function<void()> snapshotWanted;
        // The number of open streams changed (server's thread, likewise).
        std::function<void(int streams)> streamsChanged;
    };

    THttpServer();
    ~THttpServer();
    THttpServer(const THttpServer&) = delete;
    THttpServer& operator=(const THttpServer&) = delete;

    // Listens on `address`; false, with the system's error number (errno, 0 when
    // unknown) in `cause`, when it cannot.
    bool Start(const TListenAddress& address, std::vector<std::string> hostNames, TCallbacks callbacks, int& cause);
    // Makes `snapshot` the current one and wakes every request and stream waiting
    // for it. From any thread.
    void Publish(std::shared_ptr<const TWebSnapshot> snapshot);
    // Ends every stream and closes the socket. Also done by the destructor.
    void Stop();

    int Streams() const;

    struct TState; // everything the library's callbacks reach, behind a lock

private:
    std::unique_ptr<TState> state_;
};
