/*
 * Runs a read-only web server on libmicrohttpd's own thread, handing out the latest published
 * snapshot as a page, as JSON or as a stream of events. Answer judges each request, then replies,
 * opens a stream or suspends the connection. Publish swaps in a new snapshot and resumes what was
 * suspended, so that Answer and StreamRead are called again and look afresh. A second thread cuts
 * connections whose request stays unfinished too long. The threads share the lists, the counters
 * and the snapshot under one mutex in TState. Publish has no effect before Start, and Stop must
 * wake the suspended connections before it ends the library.
 */
#include "HttpServer.h"

#include <microhttpd.h>

#include <arpa/inet.h>
#include <ifaddrs.h>
#include <net/if.h>
#include <netinet/tcp.h>
#include <sys/resource.h>
#include <unistd.h>

#include <algorithm>
#include <cctype>
#include <charconv>
#include <chrono>
#include <condition_variable>
#include <cstring>
#include <list>
#include <mutex>
#include <thread>

namespace {

using TClock = std::chrono::steady_clock;

// The connections the library may hold at once, at most; fewer when the process may
// not open that many descriptors (every connection is one).
constexpr unsigned kMostConnections = 4096;
constexpr int kSparedDescriptors = 64; // for Qt, gpsd, the settings files
constexpr unsigned kListenBacklog = 1024;

constexpr const char* kNotFound = "Page introuvable : ce serveur ne sert que /, /etat.json et /flux.\n";
constexpr const char* kNotAllowed = "Méthode refusée : la page est en lecture seule (GET et HEAD seulement).\n";
// The two sizes are written out here: they must follow kRequestLineBytes and kHeaderBytes when
// those change.
constexpr const char* kTooLarge =
    "Requête trop grande : la ligne de requête tient en 2 ko et les en-têtes en 8 ko au plus.\n";
constexpr const char* kWrongHost = "Hôte inconnu : cette page ne répond qu'à son adresse, à localhost et aux noms "
                                   "donnés par --host, avec le port.\n";
// The 32 is kMostStreams written out, and must change with it.
constexpr const char* kTooManyStreams = "Trop de pages ouvertes : 32 au plus reçoivent l'heure à la fois. Fermez-en "
                                        "une, ou réessayez dans un moment.\n";
constexpr const char* kStopping = "Le serveur s'arrête.\n";

// Policy of the page: nothing from elsewhere, no frame around it, no form.
constexpr const char* kPagePolicy = "default-src 'none'; style-src 'unsafe-inline'; script-src 'unsafe-inline'; "
                                    "connect-src 'self'; img-src data:; base-uri 'none'; form-action 'none'; "
                                    "frame-ancestors 'none'";

// The lambda takes an unsigned char because tolower is undefined for negative values, which a
// plain char holds for bytes above 127.
std::string Lower(std::string text)
{
    std::transform(text.begin(), text.end(), text.begin(),
                   [](unsigned char c) { return static_cast<char>(std::tolower(c)); });
    return text;
}

// One TCP connection, from its acceptance to its close.
struct TConnectionRecord {
    MHD_Connection* connection = nullptr;
    int descriptor = -1;
    // Steady clock, so that setting the system's time neither shortens nor stretches the deadline.
    TClock::time_point opened;
    bool unfinished = true; // its request has not reached the handler yet
    // Its own position in TState::unfinished, for removal without a search. Meaningful only while
    // `unfinished` is true; a std::list keeps it valid when other records come and go.
    std::list<TConnectionRecord*>::iterator place;
};

// One request on a connection: made when its request line is read.
struct TRequest {
    std::size_t targetBytes = 0; // the request target as sent, query included
    bool judged = false;         // sizes, method, host and path looked at
    bool waiting = false;        // suspended until a snapshot comes
    // The second the request was last suspended in; read only when `waiting` is true.
    std::int64_t askedSecond = 0;
};

// Declared ahead because TState keeps pointers to streams while a stream points back to its
// TState.
struct TStream;

} // namespace

struct THttpServer::TState {
    std::mutex mutex;
    MHD_Daemon* daemon = nullptr;
    // The address, the host names and the callbacks are written by Start before any thread runs
    // and only read afterwards, which is why Answer reads them without the mutex.
    TListenAddress address;
    std::vector<std::string> hostNames;
    TCallbacks callbacks;
    // Replaced whole, never modified: a reader copies the pointer under the mutex and may then use
    // the contents without it.
    std::shared_ptr<const TWebSnapshot> snapshot;
    std::vector<MHD_Connection*> waiting; // suspended requests
    std::vector<TStream*> idleStreams;    // suspended streams
    // Counted from acceptance in Answer to StreamEnded, whether the stream is suspended or
    // sending.
    int streams = 0;
    // True from a call of snapshotWanted to the next Publish, so that many waiting requests cause
    // one call.
    bool snapshotAsked = false;
    bool stopping = false;
    std::list<TConnectionRecord*> unfinished; // oldest first
    std::condition_variable wake;
    std::thread watchdog;

    void Watch();
    void Cut(TConnectionRecord* record);
    void AskSnapshot(); // mutex held
};

namespace {

// A stream's place in the events: which snapshot it is sending, and how far.
struct TStream {
    THttpServer::TState* state = nullptr;
    MHD_Connection* connection = nullptr;
    // Set only while an event is partly sent. Holding the snapshot here keeps its bytes alive and
    // unchanged if a newer one is published in the middle.
    std::shared_ptr<const TWebSnapshot> sending;
    std::size_t offset = 0;
    // Second of the last event begun; -1 makes a snapshot of any second from 0 on count as new.
    std::int64_t lastSecond = -1;
};

} // namespace

// Called with the mutex held and only for a record still in the list. The record itself is not
// deleted: ConnectionNotified does that at the close, and the cleared flag tells it and Answer
// that the list entry is gone.
void THttpServer::TState::Cut(TConnectionRecord* record)
{
    // shutdown, never close: the descriptor stays the library's, which sees the end
    // of the stream at once and closes the connection itself.
    ::shutdown(record->descriptor, SHUT_RDWR);
    unfinished.erase(record->place);
    record->unfinished = false;
}

// Body of the watchdog thread. Records are appended as connections arrive, so the front one always
// has the nearest deadline and a single timed wait covers the whole list. The mutex is released
// only inside the waits.
void THttpServer::TState::Watch()
{
    std::unique_lock lock(mutex);
    while (!stopping) {
        if (unfinished.empty()) {
            wake.wait(lock); // no connection: nothing to watch, no wake-up
            continue;
        }
        const TClock::time_point deadline = unfinished.front()->opened + std::chrono::seconds(kCompleteSeconds);
        // After a cut the loop starts again without sleeping, so several overdue records go one
        // after the other.
        if (TClock::now() >= deadline) {
            Cut(unfinished.front());
            continue;
        }
        // The front record may have left the list meanwhile; waking for nothing is harmless, since
        // the loop reads the list again.
        wake.wait_until(lock, deadline);
    }
}

// Runs the callback with the mutex held: a receiver that called Publish or Streams directly from
// it would block on that same mutex. It has to queue the work instead.
void THttpServer::TState::AskSnapshot()
{
    if (snapshotAsked || !callbacks.snapshotWanted)
        return;
    snapshotAsked = true;
    callbacks.snapshotWanted();
}

namespace {

// System clock, unlike the deadlines, because the result is compared with a snapshot's unixSecond.
std::int64_t NowSecond()
{
    return std::chrono::duration_cast<std::chrono::seconds>(std::chrono::system_clock::now().time_since_epoch())
        .count();
}

// Called by the library at both ends of a connection's life. The socket context carries the record
// between the two calls, and Answer fetches it from there too.
void ConnectionNotified(void* cls, MHD_Connection* connection, void** socketContext,
                        MHD_ConnectionNotificationCode code)
{
    auto& state = *static_cast<THttpServer::TState*>(cls);
    if (code == MHD_CONNECTION_NOTIFY_STARTED) {
        auto* record = new TConnectionRecord;
        record->connection = connection;
        record->opened = TClock::now();
        if (const MHD_ConnectionInfo* info = MHD_get_connection_info(connection, MHD_CONNECTION_INFO_CONNECTION_FD)) {
            record->descriptor = info->connect_fd;
            // A client gone without a word (a phone out of reach) leaves data
            // unacknowledged: the kernel drops the connection after this long.
            const unsigned unacknowledged = THttpServer::kUnacknowledgedMs;
            ::setsockopt(record->descriptor, IPPROTO_TCP, TCP_USER_TIMEOUT, &unacknowledged, sizeof unacknowledged);
        }
        *socketContext = record;
        // From here the watchdog can see the record, so its descriptor and opening time are filled
        // in before. Cutting while the count is 512 or more leaves 511, and the new record brings
        // it back to 512 at most.
        std::lock_guard lock(state.mutex);
        // A flood of unfinished requests: the oldest goes for each new one.
        while (static_cast<int>(state.unfinished.size()) >= THttpServer::kMostUnfinished)
            state.Cut(state.unfinished.front());
        record->place = state.unfinished.insert(state.unfinished.end(), record);
        // Only an empty list makes the watchdog sleep without a deadline. With older records
        // present it wakes for the front one first, and a later deadline needs no signal.
        if (state.unfinished.size() == 1)
            state.wake.notify_one();
        return;
    }
    auto* record = static_cast<TConnectionRecord*>(*socketContext);
    if (record == nullptr)
        return;
    {
        // The entry leaves the list under the mutex before the record is deleted, so the watchdog
        // cannot meet a dangling pointer.
        std::lock_guard lock(state.mutex);
        if (record->unfinished)
            state.unfinished.erase(record->place);
    }
    delete record;
    *socketContext = nullptr;
}

// What it returns becomes the request's context in Answer and RequestEnded. The length is taken
// here because Answer receives the path without its query: "/?eclat=50" counts 10 bytes here but
// shows there as "/".
void* RequestStarted(void*, const char* target, MHD_Connection*)
{
    auto* request = new TRequest;
    request->targetBytes = target != nullptr ? std::strlen(target) : 0;
    return request;
}

void RequestEnded(void*, MHD_Connection*, void** context, MHD_RequestTerminationCode)
{
    delete static_cast<TRequest*>(*context);
    *context = nullptr;
}

// Adds the headers every answer carries: never kept in a cache, one request per
// connection (a held connection never waits between requests).
void CommonHeaders(MHD_Response* response, const char* type)
{
    MHD_add_response_header(response, MHD_HTTP_HEADER_CONTENT_TYPE, type);
    MHD_add_response_header(response, MHD_HTTP_HEADER_CACHE_CONTROL, "no-store");
    MHD_add_response_header(response, "X-Content-Type-Options", "nosniff");
    MHD_add_response_header(response, "Referrer-Policy", "no-referrer");
    MHD_add_response_header(response, MHD_HTTP_HEADER_CONNECTION, "close");
}

// The body is copied into the response, so a temporary string will do. A 503 also tells the client
// to retry after 10 seconds, and only HTML carries the page policy. For HEAD the library sends the
// headers alone.
MHD_Result Queue(MHD_Connection* connection, unsigned status, const std::string& body, const char* type,
                 const char* allow = nullptr)
{
    MHD_Response* response =
        MHD_create_response_from_buffer(body.size(), const_cast<char*>(body.data()), MHD_RESPMEM_MUST_COPY);
    if (response == nullptr)
        return MHD_NO;
    CommonHeaders(response, type);
    if (allow != nullptr)
        MHD_add_response_header(response, MHD_HTTP_HEADER_ALLOW, allow);
    if (status == MHD_HTTP_SERVICE_UNAVAILABLE)
        MHD_add_response_header(response, MHD_HTTP_HEADER_RETRY_AFTER, "10");
    if (type[0] == 't' && std::strncmp(type, "text/html", 9) == 0)
        MHD_add_response_header(response, "Content-Security-Policy", kPagePolicy);
    const MHD_Result queued = MHD_queue_response(connection, status, response);
    // Gives up this function's own reference; a queued response lives on until the library has
    // sent it.
    MHD_destroy_response(response);
    return queued;
}

MHD_Result Words(MHD_Connection* connection, unsigned status, const char* words, const char* allow = nullptr)
{
    return Queue(connection, status, words, "text/plain; charset=utf-8", allow);
}

// Called once for each header, adding to the total behind `cls`. "Host: localhost:8090" adds 4 + 2
// + 14 + 2 = 22 bytes.
MHD_Result SumHeader(void* cls, MHD_ValueKind, const char* key, const char* value)
{
    // As sent: "key: value" and its line end.
    *static_cast<std::size_t*>(cls) += std::strlen(key) + 2 + (value != nullptr ? std::strlen(value) : 0) + 2;
    return MHD_YES;
}

// The library calls this whenever it can send more of a stream. The check for news and the
// suspension share one hold of the mutex, so Publish cannot slip in between and leave the stream
// asleep beside a fresh snapshot.
ssize_t StreamRead(void* cls, std::uint64_t, char* buffer, std::size_t most)
{
    auto& stream = *static_cast<TStream*>(cls);
    THttpServer::TState& state = *stream.state;
    std::lock_guard lock(state.mutex);
    if (state.stopping)
        return MHD_CONTENT_READER_END_OF_STREAM;
    // A new event starts only once the previous one is fully sent. A slow client therefore skips
    // to the latest second instead of piling up old ones, and a second published twice is sent
    // once.
    if (!stream.sending && state.snapshot && state.snapshot->unixSecond > stream.lastSecond) {
        stream.sending = state.snapshot;
        stream.offset = 0;
        stream.lastSecond = state.snapshot->unixSecond;
    }
    if (stream.sending) {
        const std::string& event = stream.sending->event;
        // An event may need several calls: 5000 bytes with room for 4096 go as 4096, then 904, and
        // the reset below then makes way for the next event.
        const std::size_t count = std::min(most, event.size() - stream.offset);
        std::memcpy(buffer, event.data() + stream.offset, count);
        stream.offset += count;
        if (stream.offset == event.size())
            stream.sending.reset();
        return static_cast<ssize_t>(count);
    }
    // Nothing new: out of the library's loop until the next second is published.
    state.idleStreams.push_back(&stream);
    MHD_suspend_connection(stream.connection);
    return 0;
}

// Frees a stream when the library drops its response, whatever the reason. It leaves idleStreams
// first, or the next Publish would resume through a deleted pointer. The callback runs after the
// mutex is released, with the count taken under it.
void StreamEnded(void* cls)
{
    auto* stream = static_cast<TStream*>(cls);
    THttpServer::TState& state = *stream->state;
    int streams = 0;
    {
        std::lock_guard lock(state.mutex);
        std::erase(state.idleStreams, stream);
        streams = --state.streams;
    }
    if (state.callbacks.streamsChanged)
        state.callbacks.streamsChanged(streams);
    delete stream;
}

// Compares the text exactly with the five steps: "50" gives 50, while "60", "050" or a missing
// value gives 100.
int BrightnessOf(MHD_Connection* connection)
{
    const char* text = MHD_lookup_connection_value(connection, MHD_GET_ARGUMENT_KIND, "eclat");
    if (text == nullptr)
        return 100;
    for (const int step : {100, 70, 50, 35, 25})
        if (std::to_string(step) == text)
            return step;
    return 100;
}

// The library may call this several times for one request: at its headers, for pieces of a body,
// and again after a suspension. It must therefore pick up from the state kept in the TRequest.
// Returning MHD_YES without a queued response means "call again"; MHD_NO closes the connection.
MHD_Result Answer(void* cls, MHD_Connection* connection, const char* url, const char* method, const char* version,
                  const char*, std::size_t* uploadSize, void** context)
{
    auto& state = *static_cast<THttpServer::TState*>(cls);
    auto* request = static_cast<TRequest*>(*context);
    if (request == nullptr) // never: the request line's callback made it
        return MHD_NO;
    // Once per request: a resumed request was already judged and goes straight to its path.
    if (!request->judged) {
        request->judged = true;
        // The headers are complete, so the connection leaves the watchdog's list before anything
        // else; otherwise a long-lived stream would be cut at its deadline.
        if (const MHD_ConnectionInfo* info = MHD_get_connection_info(connection, MHD_CONNECTION_INFO_SOCKET_CONTEXT)) {
            auto* record = static_cast<TConnectionRecord*>(info->socket_context);
            std::lock_guard lock(state.mutex);
            if (record != nullptr && record->unfinished) {
                state.unfinished.erase(record->place);
                record->unfinished = false;
            }
        }
        std::size_t headerBytes = 0;
        MHD_get_connection_values(connection, MHD_HEADER_KIND, SumHeader, &headerBytes);
        // The line without its line end: "GET / HTTP/1.1" counts 3 + 1 + 1 + 1 + 8 = 14. Exactly
        // 2048 bytes still pass.
        const std::size_t lineBytes = std::strlen(method) + 1 + request->targetBytes + 1 + std::strlen(version);
        if (lineBytes > THttpServer::kRequestLineBytes || headerBytes > THttpServer::kHeaderBytes)
            return Words(connection, MHD_HTTP_REQUEST_HEADER_FIELDS_TOO_LARGE, kTooLarge);
        const char* host = MHD_lookup_connection_value(connection, MHD_HEADER_KIND, MHD_HTTP_HEADER_HOST);
        // Read anew for each request, so an address the machine gained since the start is
        // accepted. A server bound to one address has no need of the list.
        const std::vector<std::string> interfaces =
            state.address.any ? InterfaceAddresses() : std::vector<std::string>{};
        if (host == nullptr || !HostAllowed(host, state.address, state.hostNames, interfaces))
            return Words(connection, MHD_HTTP_MISDIRECTED_REQUEST, kWrongHost);
        if (std::strcmp(method, MHD_HTTP_METHOD_GET) != 0 && std::strcmp(method, MHD_HTTP_METHOD_HEAD) != 0)
            return Words(connection, MHD_HTTP_METHOD_NOT_ALLOWED, kNotAllowed, "GET, HEAD");
    }
    // A body sent with GET is read past, never kept.
    if (*uploadSize != 0) {
        *uploadSize = 0;
        return MHD_YES;
    }
    const std::string_view path = url;
    // Only /flux treats HEAD apart; the other paths queue their full answer and the library leaves
    // out the body.
    const bool head = std::strcmp(method, MHD_HTTP_METHOD_HEAD) == 0;
    if (path != "/" && path != "/etat.json" && path != "/flux")
        return Words(connection, MHD_HTTP_NOT_FOUND, kNotFound);

    if (path == "/flux") {
        // No stream is opened for HEAD: it gets the type and an empty body, and takes none of the
        // places.
        if (head)
            return Queue(connection, MHD_HTTP_OK, {}, "text/event-stream; charset=utf-8");
        int streams = 0;
        // Until the response exists this function owns the stream, so each refusal below deletes
        // it.
        auto* stream = new TStream;
        {
            std::lock_guard lock(state.mutex);
            if (state.stopping) {
                delete stream;
                return Words(connection, MHD_HTTP_SERVICE_UNAVAILABLE, kStopping);
            }
            if (state.streams >= THttpServer::kMostStreams) {
                delete stream;
                return Words(connection, MHD_HTTP_SERVICE_UNAVAILABLE, kTooManyStreams);
            }
            // The place is taken under the same hold of the mutex as the check above; from here
            // StreamEnded must run once to give it back.
            streams = ++state.streams;
            // The first event at once when this second's state is there, else as soon
            // as it is.
            if (!state.snapshot || state.snapshot->unixSecond < NowSecond())
                state.AskSnapshot();
        }
        stream->state = &state;
        stream->connection = connection;
        // On success the response owns the stream and calls StreamEnded when its last reference
        // goes. The unknown size keeps the answer open; 4096 is the block the library asks for at
        // a time.
        MHD_Response* response =
            MHD_create_response_from_callback(MHD_SIZE_UNKNOWN, 4096, StreamRead, stream, StreamEnded);
        if (response == nullptr) {
            // With no response the library will never call it, so it is called by hand to return
            // the place and delete the stream.
            StreamEnded(stream);
            return MHD_NO;
        }
        CommonHeaders(response, "text/event-stream; charset=utf-8");
        if (state.callbacks.streamsChanged)
            state.callbacks.streamsChanged(streams);
        const MHD_Result queued = MHD_queue_response(connection, MHD_HTTP_OK, response);
        // Had the queueing failed, this would drop the last reference and so end the stream;
        // `stream` must not be touched from here on.
        MHD_destroy_response(response);
        return queued;
    }

    std::shared_ptr<const TWebSnapshot> snapshot;
    {
        std::lock_guard lock(state.mutex);
        const std::int64_t now = NowSecond();
        // A request that has waited accepts the second it asked for, even if the clock has moved
        // on. Asked at second 100 and resumed at 101 with the snapshot of 100, it is answered;
        // without this it could chase the clock for ever.
        const bool fresh = state.snapshot
                           && (state.snapshot->unixSecond >= now
                               || (request->waiting && state.snapshot->unixSecond >= request->askedSecond));
        if (!fresh) {
            // Checked before suspending: Stop has already emptied the lists, and nobody would
            // resume a connection added after that.
            if (state.stopping)
                return Words(connection, MHD_HTTP_SERVICE_UNAVAILABLE, kStopping);
            // Out of the library's loop until Qt's thread has computed this second.
            request->waiting = true;
            // Set again at each suspension: if the published snapshot was too old, the request now
            // waits for the present second.
            request->askedSecond = now;
            state.waiting.push_back(connection);
            MHD_suspend_connection(connection);
            state.AskSnapshot();
            return MHD_YES;
        }
        // The copied pointer lets the answer be built outside the mutex, while Publish is free to
        // replace the current snapshot.
        snapshot = state.snapshot;
    }
    if (path == "/etat.json")
        return Queue(connection, MHD_HTTP_OK, snapshot->json, "application/json; charset=utf-8");
    // The page is built here, in the server's thread, at the brightness asked for; a snapshot
    // without a page function gives an empty body.
    return Queue(connection, MHD_HTTP_OK, snapshot->page ? snapshot->page(BrightnessOf(connection)) : std::string(),
                 "text/html; charset=utf-8");
}

// Whether `text` is a whole number 1..65535 and nothing else.
std::optional<std::uint16_t> PortOf(std::string_view text)
{
    unsigned port = 0;
    const auto [end, error] = std::from_chars(text.data(), text.data() + text.size(), port);
    if (text.empty() || error != std::errc() || end != text.data() + text.size() || port == 0 || port > 65535)
        return std::nullopt;
    return static_cast<std::uint16_t>(port);
}

} // namespace

// Splits the text, checks the port, then lets inet_pton judge the address; any failure gives
// nullopt. The ready socket address is kept for Start to bind.
std::optional<TListenAddress> ParseListenAddress(const std::string& text)
{
    TListenAddress address;
    std::string_view port;
    if (!text.empty() && text.front() == '[') {
        // In "[::1]:8090" the mark is at 4: the host is the 3 characters from 1, "::1", and the
        // port starts at 6.
        const std::size_t close = text.find("]:");
        if (close == std::string::npos)
            return std::nullopt;
        address.host = text.substr(1, close - 1);
        port = std::string_view(text).substr(close + 2);
        address.ipv6 = true;
    } else {
        // Exactly one colon is allowed, so an IPv6 address without brackets, such as "::1:8090",
        // is refused instead of being split at a guess.
        const std::size_t colon = text.rfind(':');
        if (colon == std::string::npos || text.find(':') != colon)
            return std::nullopt;
        address.host = text.substr(0, colon);
        port = std::string_view(text).substr(colon + 1);
    }
    const std::optional<std::uint16_t> number = PortOf(port);
    if (!number)
        return std::nullopt;
    address.port = *number;
    if (address.ipv6) {
        sockaddr_in6 socket{};
        socket.sin6_family = AF_INET6;
        socket.sin6_port = htons(address.port);
        if (::inet_pton(AF_INET6, address.host.c_str(), &socket.sin6_addr) != 1)
            return std::nullopt;
        address.any = IN6_IS_ADDR_UNSPECIFIED(&socket.sin6_addr);
        std::memcpy(&address.socket, &socket, sizeof socket);
    } else {
        sockaddr_in socket{};
        socket.sin_family = AF_INET;
        socket.sin_port = htons(address.port);
        // Four decimal numbers only: inet_pton refuses "127.1" and "0x7f.1".
        if (::inet_pton(AF_INET, address.host.c_str(), &socket.sin_addr) != 1)
            return std::nullopt;
        address.any = socket.sin_addr.s_addr == htonl(INADDR_ANY);
        std::memcpy(&address.socket, &socket, sizeof socket);
    }
    return address;
}

std::string ListenAddressText(const TListenAddress& address)
{
    const std::string host = address.ipv6 ? '[' + address.host + ']' : address.host;
    return host + ':' + std::to_string(address.port);
}

bool AcceptableHostName(const std::string& name)
{
    // 253 characters is the longest name DNS can write. No colon passes the test below, so a name
    // never carries a port of its own.
    if (name.empty() || name.size() > 253 || name.front() == '-' || name.front() == '.')
        return false;
    return std::all_of(name.begin(), name.end(),
                       [](unsigned char c) { return std::isalnum(c) != 0 || c == '-' || c == '.'; });
}

bool HostAllowed(const std::string& header, const TListenAddress& listening, const std::vector<std::string>& names,
                 const std::vector<std::string>& interfaceAddresses)
{
    // Everything compared is brought to lower case, the header first.
    std::string host = Lower(header);
    const std::string port = ':' + std::to_string(listening.port);
    // Listening on 8090, "LocalHost:8090" becomes "localhost". The strict comparison leaves a
    // header that is only ":8090" uncut, and it is then refused. Without the right suffix a header
    // goes on only when the port is 80, where "localhost" alone is valid but "localhost:81" keeps
    // its ending and does not match.
    if (host.size() > port.size() && host.compare(host.size() - port.size(), port.size(), port) == 0)
        host.resize(host.size() - port.size());
    else if (listening.port != 80)
        return false;
    if (host.empty())
        return false;
    if (host == "localhost")
        return true;
    for (const std::string& name : names)
        if (host == Lower(name))
            return true;
    // Bound to a single address, only that address counts; the interface list serves a server
    // listening on all of them.
    if (!listening.any)
        return host == Lower(listening.ipv6 ? '[' + listening.host + ']' : listening.host);
    return std::find(interfaceAddresses.begin(), interfaceAddresses.end(), host) != interfaceAddresses.end();
}

std::vector<std::string> InterfaceAddresses()
{
    std::vector<std::string> addresses;
    ifaddrs* list = nullptr;
    // With an empty list, a server listening on every address still answers to localhost and the
    // given names.
    if (::getifaddrs(&list) != 0)
        return addresses;
    for (const ifaddrs* entry = list; entry != nullptr; entry = entry->ifa_next) {
        // An interface may be listed without an address.
        if (entry->ifa_addr == nullptr)
            continue;
        char text[INET6_ADDRSTRLEN] = {};
        if (entry->ifa_addr->sa_family == AF_INET) {
            const auto* in = reinterpret_cast<const sockaddr_in*>(entry->ifa_addr);
            if (::inet_ntop(AF_INET, &in->sin_addr, text, sizeof text) != nullptr)
                addresses.emplace_back(text);
        } else if (entry->ifa_addr->sa_family == AF_INET6) {
            const auto* in6 = reinterpret_cast<const sockaddr_in6*>(entry->ifa_addr);
            // A link-local address needs its zone, which a Host header cannot carry
            // in a form browsers agree on: left out.
            if (IN6_IS_ADDR_LINKLOCAL(&in6->sin6_addr))
                continue;
            // Bracketed and in lower case, since HostAllowed compares these texts as they are.
            if (::inet_ntop(AF_INET6, &in6->sin6_addr, text, sizeof text) != nullptr)
                addresses.push_back('[' + Lower(text) + ']');
        }
    }
    ::freeifaddrs(list);
    return addresses;
}

THttpServer::THttpServer()
    : state_(std::make_unique<TState>())
{ }

THttpServer::~THttpServer()
{
    Stop();
}

// Fills in the shared state first, because the library's thread may call back before
// MHD_start_daemon has even returned.
bool THttpServer::Start(const TListenAddress& address, std::vector<std::string> hostNames, TCallbacks callbacks,
                        int& cause)
{
    TState& state = *state_;
    state.address = address;
    state.hostNames = std::move(hostNames);
    state.callbacks = std::move(callbacks);

    rlimit descriptors{};
    unsigned most = kMostConnections;
    // A limit of 1024 descriptors allows 1024 - 64 = 960 connections. One of 100 is first raised
    // to 128, which gives 64 and keeps the subtraction from reaching zero or wrapping.
    if (::getrlimit(RLIMIT_NOFILE, &descriptors) == 0 && descriptors.rlim_cur != RLIM_INFINITY)
        most = static_cast<unsigned>(std::clamp<rlim_t>(descriptors.rlim_cur, 2 * kSparedDescriptors, most)
                                     - kSparedDescriptors);

    // Cleared so that an old error is not reported as the cause when the library fails without
    // setting one.
    errno = 0;
    unsigned flags = MHD_USE_EPOLL_INTERNAL_THREAD | MHD_ALLOW_SUSPEND_RESUME;
    if (address.ipv6)
        flags |= MHD_USE_IPv6;
    // The options are variadic, so nothing converts their values: each constant must keep the type
    // the library reads, unsigned for the limits and times, size_t for the memory.
    state.daemon = MHD_start_daemon(flags, address.port, nullptr, nullptr, &Answer, &state, MHD_OPTION_SOCK_ADDR,
                                    &address.socket, MHD_OPTION_CONNECTION_LIMIT, most, MHD_OPTION_CONNECTION_TIMEOUT,
                                    kIdleSeconds, MHD_OPTION_CONNECTION_MEMORY_LIMIT, kConnectionMemoryBytes,
                                    MHD_OPTION_LISTEN_BACKLOG_SIZE, kListenBacklog, MHD_OPTION_NOTIFY_CONNECTION,
                                    &ConnectionNotified, &state, MHD_OPTION_URI_LOG_CALLBACK, &RequestStarted, &state,
                                    MHD_OPTION_NOTIFY_COMPLETED, &RequestEnded, &state, MHD_OPTION_END);
    if (state.daemon == nullptr) {
        cause = errno;
        return false;
    }
    // Connections accepted before this thread runs are not missed: Watch looks at the list before
    // it first sleeps.
    state.watchdog = std::thread([&state] { state.Watch(); });
    return true;
}

void THttpServer::Publish(std::shared_ptr<const TWebSnapshot> snapshot)
{
    TState& state = *state_;
    std::lock_guard lock(state.mutex);
    // Nothing can be resumed before the start or once stopping has begun, so the snapshot is
    // dropped.
    if (state.daemon == nullptr || state.stopping)
        return;
    state.snapshot = std::move(snapshot);
    state.snapshotAsked = false;
    // Resumed connections call back into Answer or StreamRead, which wait for the mutex and then
    // find the new snapshot. Both lists are emptied because a connection that suspends again
    // enters itself again.
    for (MHD_Connection* connection : state.waiting)
        MHD_resume_connection(connection);
    state.waiting.clear();
    for (TStream* stream : state.idleStreams)
        MHD_resume_connection(stream->connection);
    state.idleStreams.clear();
}

void THttpServer::Stop()
{
    TState& state = *state_;
    {
        std::lock_guard lock(state.mutex);
        if (state.daemon == nullptr)
            return;
        // Set under the mutex together with the resuming: from now on Answer and StreamRead
        // suspend nothing, so the lists stay empty.
        state.stopping = true;
        // Stopping the library with suspended connections would leak them.
        for (MHD_Connection* connection : state.waiting)
            MHD_resume_connection(connection);
        state.waiting.clear();
        for (TStream* stream : state.idleStreams)
            MHD_resume_connection(stream->connection);
        state.idleStreams.clear();
    }
    state.wake.notify_one();
    // The watchdog ends before the library does, so it cuts nothing while the connections are
    // being closed.
    if (state.watchdog.joinable())
        state.watchdog.join();
    // The resumed connections must be taken back into the loop before it stops.
    std::this_thread::sleep_for(std::chrono::milliseconds(50));
    // Called without the mutex: it closes the remaining connections, and their callbacks,
    // StreamEnded and ConnectionNotified, take the mutex themselves.
    MHD_stop_daemon(state.daemon);
    state.daemon = nullptr;
}

int THttpServer::Streams() const
{
    std::lock_guard lock(state_->mutex);
    return state_->streams;
}
