// quorvel-web: its texts on their own, then the real program on loopback, a copy of
// its own in a temporary folder with the window's files beside it, asked by hostile
// requests from the test and shown in Debian's headless chromium.

#include "Chromium.h"
#include "ClockVerdict.h"
#include "HttpServer.h"
#include "KernelClock.h"
#include "LocalClock.h"
#include "LoopbackListener.h"
#include "ObserverSky.h"
#include "PolarSvg.h"
#include "ProcessRun.h"
#include "RealGpsd.h"
#include "Sanitizers.h"
#include "WebPage.h"

#include <QColor>
#include <QCoreApplication>
#include <QDate>
#include <QDir>
#include <QElapsedTimer>
#include <QFile>
#include <QGuiApplication>
#include <QJsonArray>
#include <QJsonDocument>
#include <QJsonObject>
#include <QTemporaryDir>
#include <QXmlStreamReader>

#include <arpa/inet.h>
#include <netinet/in.h>
#include <sys/resource.h>
#include <sys/socket.h>

#include <gtest/gtest.h>

#include <cmath>
#include <memory>
#include <numbers>
#include <thread>

namespace {

using namespace std::chrono_literals;

// ---- The texts, without a server ----

TEST(WebTexts, ListenAddressesAreReadStrictly)
{
    struct Case {
        const char* text;
        bool ok;
        bool any;
    };
    const Case cases[] = {
        {"127.0.0.1:8090", true, false}, {"0.0.0.0:8090", true, true},     {"[::1]:8090", true, false},
        {"[::]:80", true, true},         {"127.0.0.1:0", false, false},    {"127.0.0.1:65536", false, false},
        {"127.1:8090", false, false},    {"localhost:8090", false, false}, {"127.0.0.1", false, false},
        {"::1:8090", false, false},      {"127.0.0.1:80a", false, false},  {"", false, false},
    };
    for (const Case& c : cases) {
        const std::optional<TListenAddress> address = ParseListenAddress(c.text);
        EXPECT_EQ(address.has_value(), c.ok) << c.text;
        if (address) {
            EXPECT_EQ(address->any, c.any) << c.text;
        }
    }
}

TEST(WebTexts, TheHostMustNameThisServer)
{
    const TListenAddress loopback = *ParseListenAddress("127.0.0.1:8090");
    const TListenAddress every = *ParseListenAddress("0.0.0.0:8090");
    const std::vector<std::string> names = {"pi.local"};
    const std::vector<std::string> interfaces = {"127.0.0.1", "192.168.1.20", "[::1]"};
    struct Case {
        const TListenAddress* listening;
        const char* host;
        bool allowed;
    };
    const Case cases[] = {
        {&loopback, "127.0.0.1:8090", true},
        {&loopback, "localhost:8090", true},
        {&loopback, "LOCALHOST:8090", true},
        {&loopback, "pi.local:8090", true},
        {&loopback, "PI.Local:8090", true},
        {&loopback, "127.0.0.1", false}, // the port is part of the name
        {&loopback, "127.0.0.1:8091", false},
        {&loopback, "192.168.1.20:8090", false},     // only the address it listens on
        {&loopback, "attacker.example:8090", false}, // DNS rebinding: another site's name
        {&loopback, ":8090", false},
        {&loopback, "", false},
        {&every, "192.168.1.20:8090", true},
        {&every, "[::1]:8090", true},
        {&every, "10.0.0.9:8090", false},
        {&every, "attacker.example:8090", false},
    };
    for (const Case& c : cases)
        EXPECT_EQ(HostAllowed(c.host, *c.listening, names, interfaces), c.allowed) << c.host;
}

TPageContent SampleContent()
{
    TPageContent content;
    content.clock = {{"heure-locale", "heure locale", "21:30:15"},
                     {"heure-siderale", "Heure sidérale", "06:23:49"},
                     {"angle-horaire", "Angle horaire", "03:52:01"}};
    content.reading = "4 h 17";
    content.svg = "<svg></svg>";
    content.verdict = "non vérifiée";
    content.warnings = {"heure \"non vérifiée\" : <aucun GPS>\nsur deux lignes"};
    return content;
}

TEST(WebTexts, ThePageIsRedOnBlackFromItsFirstBytesAtEveryStep)
{
    for (const int step : PageBrightnessSteps()) {
        SCOPED_TRACE(step);
        const std::string page = PageHtml(SampleContent(), step);
        // Before the first byte of the head: the document's own background and text.
        const std::string start = page.substr(0, page.find("<head>"));
        EXPECT_NE(start.find("background:#000"), std::string::npos) << start;
        const int dim = static_cast<int>(std::lround(140 * step / 100.0));
        EXPECT_NE(start.find("color:rgb(" + std::to_string(dim) + ",0,0)"), std::string::npos) << start;
        EXPECT_NE(page.find("<meta name=\"color-scheme\" content=\"dark\">"), std::string::npos);
        // Text reaches the page escaped: no markup from a warning.
        EXPECT_NE(page.find("&lt;aucun GPS&gt;"), std::string::npos);
        // Nothing from elsewhere.
        EXPECT_EQ(page.find("http://"), std::string::npos);
        EXPECT_EQ(page.find("https://"), std::string::npos);
    }
}

// A star's name on the page goes where it covers nothing, as on the view: a star just
// above the pole has its name beside it, not down across the pole's cross.
TEST(WebTexts, AStarsNameKeepsClearOfThePolesCross)
{
    TPolarPicture picture;
    picture.starPattern = true;
    picture.ringArcmin = 100;
    picture.stars.push_back({TStarRole::Chosen, 0.0, 10.0, 5.4, "σ Oct", true});
    const std::string svg = PolarSvg(picture);
    QXmlStreamReader xml(QByteArray::fromStdString(svg));
    bool found = false;
    while (!xml.atEnd())
        if (xml.readNext() == QXmlStreamReader::StartElement && xml.name() == QStringLiteral("text")) {
            const double x = xml.attributes().value("x").toDouble();
            const double y = xml.attributes().value("y").toDouble();
            found = xml.readElementText() == QStringLiteral("σ Oct");
            // The name's box (five characters of 9-unit text) against the cross's arms.
            const bool acrossTheCross = std::abs(x) < 14.0 + 8.0 && std::abs(y) < 5.4 + 8.0;
            EXPECT_FALSE(acrossTheCross) << "name at " << x << ", " << y << " in " << svg;
        }
    EXPECT_TRUE(found) << svg;
}

TEST(WebTexts, TheStateAddsTheVerdictAndTheWarningsToTheToolsObject)
{
    const std::string json = StateJson("{\"heure_siderale\":\"06:23:49\"}\n", "fausse", SampleContent().warnings);
    QJsonParseError error;
    const QJsonObject object = QJsonDocument::fromJson(QByteArray::fromStdString(json), &error).object();
    ASSERT_EQ(error.error, QJsonParseError::NoError) << json;
    EXPECT_EQ(object.value("heure_siderale").toString(), "06:23:49");
    EXPECT_EQ(object.value("horloge").toString(), QString::fromUtf8("fausse"));
    EXPECT_EQ(object.value("avertissements").toArray().at(0).toString().toStdString(),
              SampleContent().warnings.front());
    const std::string event = PageEvent(SampleContent());
    ASSERT_TRUE(event.starts_with("event: etat\ndata: {")) << event;
    ASSERT_TRUE(event.ends_with("}\n\n"));
    // One data line: a line feed inside a text would cut the event.
    EXPECT_EQ(std::count(event.begin(), event.end(), '\n'), 3) << event;
}

// ---- The real program ----

// A free port on loopback, as the system hands one out.
quint16 FreePort()
{
    const int probe = ::socket(AF_INET, SOCK_STREAM, 0);
    sockaddr_in address{};
    address.sin_family = AF_INET;
    address.sin_addr.s_addr = htonl(INADDR_LOOPBACK);
    socklen_t length = sizeof address;
    if (::bind(probe, reinterpret_cast<sockaddr*>(&address), sizeof address) != 0
        || ::getsockname(probe, reinterpret_cast<sockaddr*>(&address), &length) != 0) {
        ::close(probe);
        return 0;
    }
    ::close(probe);
    return ntohs(address.sin_port);
}

// One exchange on a fresh connection: `request` as raw bytes, the answer until the
// server closes (at most `limit`).
struct THttpAnswer {
    int status = 0;
    std::string head, body;
    std::chrono::milliseconds took{};
};
THttpAnswer Exchange(quint16 port, const std::string& request, std::chrono::milliseconds limit = 5000ms)
{
    const auto start = std::chrono::steady_clock::now();
    THttpAnswer answer;
    const int s = ::socket(AF_INET, SOCK_STREAM | SOCK_CLOEXEC, 0);
    sockaddr_in address{};
    address.sin_family = AF_INET;
    address.sin_port = htons(port);
    address.sin_addr.s_addr = htonl(INADDR_LOOPBACK);
    if (::connect(s, reinterpret_cast<sockaddr*>(&address), sizeof address) != 0) {
        ::close(s);
        return answer;
    }
    for (std::size_t sent = 0; sent < request.size();) {
        const ssize_t n = ::send(s, request.data() + sent, request.size() - sent, MSG_NOSIGNAL);
        if (n <= 0)
            break; // the server may answer and close before reading it all
        sent += static_cast<std::size_t>(n);
    }
    std::string all;
    const auto deadline = start + limit;
    while (std::chrono::steady_clock::now() < deadline) {
        pollfd ready{s, POLLIN, 0};
        const auto left =
            std::chrono::duration_cast<std::chrono::milliseconds>(deadline - std::chrono::steady_clock::now());
        if (::poll(&ready, 1, static_cast<int>(std::max<long long>(left.count(), 1))) <= 0)
            continue;
        char buffer[65536];
        const ssize_t n = ::recv(s, buffer, sizeof buffer, 0);
        if (n <= 0)
            break;
        all.append(buffer, static_cast<std::size_t>(n));
    }
    ::close(s);
    answer.took = std::chrono::duration_cast<std::chrono::milliseconds>(std::chrono::steady_clock::now() - start);
    const std::size_t split = all.find("\r\n\r\n");
    answer.head = all.substr(0, split);
    answer.body = split == std::string::npos ? std::string() : all.substr(split + 4);
    if (all.starts_with("HTTP/1.1 ") && all.size() > 12)
        answer.status = std::stoi(all.substr(9, 3));
    return answer;
}

// The window's two files as a test writes them: zone +1 without summer time, 2° 20′
// east; the view's options as given.
const std::string kParisSettings = "13\r\n0\r\n2\r\n20\r\n0\r\n";

// quorvel-web copied into a folder of its own with the window's files beside it, on
// a free loopback port.
class TWebRun {
public:
    explicit TWebRun(const std::string& settings = kParisSettings, QStringList extra = {"--gpsd=aucun", "--indi=aucun"})
    {
        const QString program = folder_.filePath(QStringLiteral("quorvel-web"));
        if (!QFile::copy(QString::fromStdString(BuildProgram("quorvel-web")), program))
            throw std::runtime_error("cannot copy quorvel-web");
        QFile::setPermissions(program, QFile::permissions(program) | QFileDevice::ExeOwner);
        tool_ = folder_.filePath(QStringLiteral("quorvel-tick"));
        QFile::copy(QString::fromStdString(BuildProgram("quorvel-tick")), tool_);
        QFile::setPermissions(tool_, QFile::permissions(tool_) | QFileDevice::ExeOwner);
        WriteFile("config_quorvel.txt", settings);
        for (int attempt = 0; attempt < 5 && !child_; ++attempt) {
            port_ = FreePort();
            std::vector<std::string> command = EmulatorWords();
            command.push_back(program.toStdString());
            command.push_back("--listen=127.0.0.1:" + std::to_string(port_));
            for (const QString& word : extra)
                command.push_back(word.toStdString());
            std::vector<std::string> environment;
            for (char** variable = environ; *variable != nullptr; ++variable)
                environment.emplace_back(*variable);
            auto child = std::make_unique<TChildProcess>(command, environment, folder_.path().toStdString());
            if (WaitUntilServing(*child))
                child_ = std::move(child);
        }
        if (!child_)
            throw std::runtime_error("quorvel-web did not start serving");
    }

    quint16 Port() const { return port_; }
    pid_t Pid() const { return child_->Pid(); }
    TChildProcess& Child() { return *child_; }
    std::string Host() const { return "127.0.0.1:" + std::to_string(port_); }
    QString Url(const QString& path = QStringLiteral("/")) const
    {
        return QStringLiteral("http://127.0.0.1:%1%2").arg(port_).arg(path);
    }

    THttpAnswer Get(const std::string& path, std::chrono::milliseconds limit = 5000ms) const
    {
        return Exchange(port_, "GET " + path + " HTTP/1.1\r\nHost: " + Host() + "\r\n\r\n", limit);
    }

    void WriteFile(const char* name, const std::string& bytes)
    {
        // Beside and renamed over, as the window saves.
        const QString path = folder_.filePath(QString::fromLatin1(name));
        QFile file(path + QStringLiteral(".new"));
        if (!file.open(QIODevice::WriteOnly | QIODevice::Truncate))
            throw std::runtime_error("cannot write a fixture");
        file.write(bytes.data(), static_cast<qint64>(bytes.size()));
        file.close();
        ::rename((path + QStringLiteral(".new")).toLocal8Bit().constData(), path.toLocal8Bit().constData());
    }
    QByteArray ReadFile(const char* name) const
    {
        QFile file(folder_.filePath(QString::fromLatin1(name)));
        return file.open(QIODevice::ReadOnly) ? file.readAll() : QByteArray("(none)");
    }

    // quorvel-tick beside the server, reading the same settings file.
    TProcessResult Tool(const std::vector<std::string>& options) const
    {
        std::vector<std::string> command = EmulatorWords();
        command.push_back(tool_.toStdString());
        command.insert(command.end(), options.begin(), options.end());
        return RunProgram(command, 30s);
    }

    // Resident memory, kB, and processor time used, in clock ticks.
    long ResidentKb() const { return StatusField("VmRSS:"); }
    long CpuTicks() const
    {
        QFile stat(QStringLiteral("/proc/%1/stat").arg(Pid()));
        if (!stat.open(QIODevice::ReadOnly))
            return -1;
        const QList<QByteArray> fields = stat.readAll().split(')').last().trimmed().split(' ');
        // After the name: state is field 3; utime and stime are 14 and 15.
        return fields.value(11).toLong() + fields.value(12).toLong();
    }
    long StatusField(const char* name) const
    {
        QFile status(QStringLiteral("/proc/%1/status").arg(Pid()));
        if (!status.open(QIODevice::ReadOnly))
            return -1;
        for (const QByteArray& line : status.readAll().split('\n'))
            if (line.startsWith(name))
                return line.mid(static_cast<qsizetype>(std::strlen(name))).trimmed().split(' ').first().toLong();
        return -1;
    }

private:
    bool WaitUntilServing(TChildProcess& child)
    {
        const auto deadline = std::chrono::steady_clock::now() + 20s;
        while (std::chrono::steady_clock::now() < deadline) {
            if (!child.Running())
                return false; // the port was taken meanwhile: another one
            if (Exchange(port_, "HEAD /flux HTTP/1.1\r\nHost: " + Host() + "\r\n\r\n", 2000ms).status == 200)
                return true;
            std::this_thread::sleep_for(50ms);
        }
        return false;
    }

    QTemporaryDir folder_;
    QString tool_;
    quint16 port_ = 0;
    std::unique_ptr<TChildProcess> child_;
};

QJsonObject JsonOf(const std::string& text)
{
    return QJsonDocument::fromJson(QByteArray::fromStdString(text)).object();
}

// "hh:mm:ss" as seconds of the day.
int SecondsOf(const QString& text)
{
    const QStringList parts = text.split(u':');
    return parts.size() == 3 ? parts[0].toInt() * 3600 + parts[1].toInt() * 60 + parts[2].toInt() : -1;
}

// The shortest way round the day between two times, seconds.
int ApartSeconds(int a, int b)
{
    const int d = std::abs(a - b) % 86400;
    return std::min(d, 86400 - d);
}

TEST(WebServer, HostileRequestsGetTheirStatusAndNothingElse)
{
    TWebRun web;
    const std::string host = "Host: " + web.Host() + "\r\n";
    struct Case {
        const char* name;
        std::string request;
        int status;
        const char* bodyHas; // French words the answer carries
    };
    const std::vector<Case> cases = {
        {"climbing out", "GET /../../etc/passwd HTTP/1.1\r\n" + host + "\r\n", 404, "introuvable"},
        {"encoded dots", "GET /%2e%2e/%2e%2e/etc/passwd HTTP/1.1\r\n" + host + "\r\n", 404, "introuvable"},
        {"encoded slashes", "GET /..%2f..%2fetc%2fpasswd HTTP/1.1\r\n" + host + "\r\n", 404, "introuvable"},
        {"doubly encoded", "GET /%252e%252e%252fetc%252fpasswd HTTP/1.1\r\n" + host + "\r\n", 404, "introuvable"},
        {"absolute path", "GET /etc/passwd HTTP/1.1\r\n" + host + "\r\n", 404, "introuvable"},
        {"POST", "POST /etat.json HTTP/1.1\r\n" + host + "Content-Length: 5\r\n\r\nhello", 405, "lecture seule"},
        {"PUT", "PUT / HTTP/1.1\r\n" + host + "Content-Length: 0\r\n\r\n", 405, "lecture seule"},
        {"DELETE", "DELETE / HTTP/1.1\r\n" + host + "\r\n", 405, "lecture seule"},
        {"OPTIONS", "OPTIONS * HTTP/1.1\r\n" + host + "\r\n", 405, "lecture seule"},
        {"a 1 MB header", "GET / HTTP/1.1\r\n" + host + "X-Big: " + std::string(1 << 20, 'a') + "\r\n\r\n", 431,
         nullptr},
        {"a 9 kB header", "GET / HTTP/1.1\r\n" + host + "X-Big: " + std::string(9000, 'a') + "\r\n\r\n", 431, "8 ko"},
        {"a 3 kB request line", "GET /?" + std::string(3000, 'a') + " HTTP/1.1\r\n" + host + "\r\n", 431, "2 ko"},
        {"another site's name",
         "GET /etat.json HTTP/1.1\r\nHost: attacker.example:" + std::to_string(web.Port()) + "\r\n\r\n", 421,
         "Hôte inconnu"},
        {"no host", "GET /etat.json HTTP/1.0\r\n\r\n", 421, "Hôte inconnu"},
        {"a query that asks for a change", "GET /etat.json?reticule=octant HTTP/1.1\r\n" + host + "\r\n", 200,
         "heure_siderale"},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        const THttpAnswer answer = Exchange(web.Port(), c.request);
        EXPECT_EQ(answer.status, c.status) << answer.head;
        EXPECT_EQ(answer.body.find("root:"), std::string::npos);
        if (c.bodyHas != nullptr) {
            EXPECT_NE(answer.body.find(c.bodyHas), std::string::npos) << answer.body;
        }
        if (c.status == 405) {
            EXPECT_NE(answer.head.find("Allow: GET, HEAD"), std::string::npos) << answer.head;
        }
    }
    // The query changed nothing.
    EXPECT_EQ(web.ReadFile("options_quorvel.txt"), QByteArray("(none)"));
    EXPECT_EQ(web.ReadFile("config_quorvel.txt").toStdString(), kParisSettings);
}

TEST(WebServer, TheStateCarriesTheToolsKeysTheVerdictAndTheWarnings)
{
    TWebRun web;
    // The page's instant and the tool's are as far apart as the tool took to start
    // (seconds under an emulator): the sidereal times may differ by that and one more.
    QElapsedTimer between;
    between.start();
    const THttpAnswer answer = web.Get("/etat.json");
    ASSERT_EQ(answer.status, 200) << answer.head;
    EXPECT_NE(answer.head.find("Content-Type: application/json; charset=utf-8"), std::string::npos);
    const QJsonObject state = JsonOf(answer.body);
    const TProcessResult tool = web.Tool({"--json", "--of-date"});
    ASSERT_EQ(tool.exitCode, 0) << tool.err;
    const int apartAllowed = 1 + static_cast<int>((between.elapsed() + 999) / 1000);
    for (const QString& key : JsonOf(tool.out).keys())
        EXPECT_TRUE(state.contains(key)) << key.toStdString() << " missing from " << answer.body;
    EXPECT_TRUE(state.value("horloge").isString());
    EXPECT_TRUE(state.value("avertissements").isArray());
    EXPECT_LE(ApartSeconds(SecondsOf(state.value("heure_siderale").toString()),
                           SecondsOf(JsonOf(tool.out).value("heure_siderale").toString())),
              apartAllowed);
    // The zone chosen (+1 without summer time) is not this machine's unless it is.
    const bool zoneMatches = LocalZoneOffsetsNow().utcOffsetSeconds == 3600;
    const QJsonArray warnings = state.value("avertissements").toArray();
    const bool zoneWarned = std::any_of(warnings.begin(), warnings.end(), [](const QJsonValue& w) {
        return w.toString().contains(QStringLiteral("Fuseau horaire"));
    });
    EXPECT_EQ(zoneWarned, !zoneMatches) << answer.body;
}

// Opens a connection and sends `bytes` (a request left unfinished), without reading.
int Held(quint16 port, const std::string& bytes)
{
    const int s = ::socket(AF_INET, SOCK_STREAM | SOCK_CLOEXEC, 0);
    sockaddr_in address{};
    address.sin_family = AF_INET;
    address.sin_port = htons(port);
    address.sin_addr.s_addr = htonl(INADDR_LOOPBACK);
    if (::connect(s, reinterpret_cast<sockaddr*>(&address), sizeof address) != 0) {
        ::close(s);
        return -1;
    }
    ::send(s, bytes.data(), bytes.size(), MSG_NOSIGNAL);
    return s;
}

// Whether the server has closed a held connection (end of stream or reset).
bool ClosedByServer(int s)
{
    pollfd ready{s, POLLIN, 0};
    if (::poll(&ready, 1, 0) <= 0)
        return false;
    char byte;
    return ::recv(s, &byte, 1, MSG_DONTWAIT) <= 0;
}

TEST(WebServer, HeldAndSlowConnectionsNeverKeepTheStateFromAnswering)
{
    // 2,000 connections and this test's own: the descriptors this process may open.
    rlimit descriptors{};
    ::getrlimit(RLIMIT_NOFILE, &descriptors);
    if (descriptors.rlim_cur < 2200) {
        descriptors.rlim_cur = std::min<rlim_t>(descriptors.rlim_max, 4096);
        ::setrlimit(RLIMIT_NOFILE, &descriptors);
    }
    ASSERT_GE(descriptors.rlim_cur, 2200u) << "the test needs 2,200 descriptors";
    TWebRun web;
    ASSERT_EQ(web.Get("/etat.json").status, 200);
    const long before = web.ResidentKb();

    std::vector<int> held;
    for (int i = 0; i < 2000; ++i)
        held.push_back(Held(web.Port(), "GET / HTTP/1.1\r\nX-Held: "));
    // A flood of unfinished requests: beyond the most the server keeps unfinished,
    // the oldest are cut at once, not after their 5 s.
    // (The connections wait in the kernel's queue until the server takes them: on
    // a loaded machine that takes a while, never the 5 s of the deadline.)
    int cutAtOnce = 0;
    const auto flooded = std::chrono::steady_clock::now();
    while (cutAtOnce < 2000 - THttpServer::kMostUnfinished && std::chrono::steady_clock::now() - flooded < 4s) {
        std::this_thread::sleep_for(100ms);
        cutAtOnce = 0;
        for (const int s : held)
            cutAtOnce += s < 0 || ClosedByServer(s) ? 1 : 0;
    }
    EXPECT_GE(cutAtOnce, 2000 - THttpServer::kMostUnfinished);
    const int slow = Held(web.Port(), "G");
    // While they are held, and while the slow one sends a byte a second.
    const std::string rest = "ET /etat.json HTTP/1.1\r\nHost: " + web.Host() + "\r\n\r\n";
    for (int second = 0; second < 7; ++second) {
        const THttpAnswer answer = web.Get("/etat.json", 1000ms);
        EXPECT_EQ(answer.status, 200) << "second " << second;
        EXPECT_LT(answer.took, 1000ms) << "second " << second;
        ::send(slow, rest.data() + second, 1, MSG_NOSIGNAL);
        std::this_thread::sleep_for(1s);
    }
    // A request not complete within 5 s is cut, however it trickles in.
    EXPECT_TRUE(ClosedByServer(slow));
    int stillOpen = 0;
    for (const int s : held)
        stillOpen += s >= 0 && !ClosedByServer(s) ? 1 : 0;
    EXPECT_EQ(stillOpen, 0);
    const long after = web.ResidentKb();
    // Flat: the library's per-connection memory is bounded, and so is the number of
    // unfinished requests it keeps.
    // Under AddressSanitizer the resident size holds the sanitizer's quarantine of freed
    // blocks and their shadow, not the server's own memory: measured natively only.
    if (!kAddressSanitizer) {
        EXPECT_LT(after - before, 8 * 1024) << before << " kB before, " << after << " kB after";
    }
    for (const int s : held)
        ::close(s);
    ::close(slow);
}

TEST(WebServer, AtMost32StreamsAndTheNextIsToldWhy)
{
    TWebRun web;
    std::vector<int> streams;
    const std::string request = "GET /flux HTTP/1.1\r\nHost: " + web.Host() + "\r\n\r\n";
    for (int i = 0; i < 32; ++i)
        streams.push_back(Held(web.Port(), request));
    // Each gets its first event within the second.
    for (const int s : streams) {
        std::string got;
        const auto deadline = std::chrono::steady_clock::now() + 3s;
        while (got.find("event: etat") == std::string::npos && std::chrono::steady_clock::now() < deadline) {
            pollfd ready{s, POLLIN, 0};
            if (::poll(&ready, 1, 100) > 0) {
                char buffer[8192];
                const ssize_t n = ::recv(s, buffer, sizeof buffer, 0);
                if (n <= 0)
                    break;
                got.append(buffer, static_cast<std::size_t>(n));
            }
        }
        EXPECT_NE(got.find("event: etat"), std::string::npos) << got.substr(0, 200);
        EXPECT_TRUE(got.starts_with("HTTP/1.1 200")) << got.substr(0, 100);
    }
    const THttpAnswer refused = web.Get("/flux", 2000ms);
    EXPECT_EQ(refused.status, 503);
    EXPECT_NE(refused.body.find("32 au plus"), std::string::npos) << refused.body;
    EXPECT_EQ(web.Get("/etat.json").status, 200); // the state still answers
    // A stream whose client goes frees its place.
    ::close(streams.back());
    streams.pop_back();
    bool accepted = false;
    for (int attempt = 0; attempt < 40 && !accepted; ++attempt) {
        const int s = Held(web.Port(), request);
        char buffer[16] = {};
        pollfd ready{s, POLLIN, 0};
        if (::poll(&ready, 1, 1000) > 0 && ::recv(s, buffer, 12, 0) > 0)
            accepted = std::string(buffer).starts_with("HTTP/1.1 200");
        ::close(s);
        if (!accepted)
            std::this_thread::sleep_for(100ms);
    }
    EXPECT_TRUE(accepted);
    for (const int s : streams)
        ::close(s);
}

TEST(WebServer, WithNoClientNothingRuns)
{
    if (UnderUserModeEmulator())
        GTEST_SKIP() << "the emulator's own threads wake on their own: the cost is measured natively";
    TWebRun web;
    // The start is over; from now on, no client.
    std::this_thread::sleep_for(500ms);
    const long ticks = web.CpuTicks();
    const long switches = web.StatusField("voluntary_ctxt_switches:");
    std::this_thread::sleep_for(3s);
    EXPECT_EQ(web.CpuTicks(), ticks);
    // No timer, no thread waking: the process sleeps until a client comes.
    EXPECT_EQ(web.StatusField("voluntary_ctxt_switches:"), switches);
}

// An INDI server of the test's own on loopback: it answers getProperties with a
// mount whose site is 12° east and keeps the connection open.
class TFakeIndi {
public:
    TFakeIndi()
    {
        const TLoopbackListener loopback = ListenOnLoopback();
        if (loopback.fd < 0)
            throw std::runtime_error("cannot listen on loopback");
        listener_ = loopback.fd;
        port_ = loopback.port;
        serving_ = std::thread([this] {
            const int client = ::accept(listener_, nullptr, nullptr);
            if (client < 0)
                return;
            char request[256];
            ::recv(client, request, sizeof request, 0); // <getProperties version="1.7"/>
            const std::string site =
                "<defNumberVector device=\"Telescope Simulator\" name=\"GEOGRAPHIC_COORD\" state=\"Ok\" perm=\"rw\">"
                "<defNumber name=\"LAT\">48:30:00</defNumber><defNumber name=\"LONG\">12</defNumber>"
                "<defNumber name=\"ELEV\">35</defNumber></defNumberVector>\n";
            ::send(client, site.data(), site.size(), MSG_NOSIGNAL);
            while (::recv(client, request, sizeof request, 0) > 0) { }
            ::close(client);
        });
    }
    ~TFakeIndi()
    {
        ::shutdown(listener_, SHUT_RDWR);
        ::close(listener_);
        serving_.detach(); // ends when quorvel-web, killed first, closes its side
    }
    quint16 Port() const { return port_; }

private:
    int listener_ = -1;
    quint16 port_ = 0;
    std::thread serving_;
};

TEST(WebServer, AMountWhoseSiteDiffersIsWarnedOf)
{
    TFakeIndi indi;
    TWebRun web(kParisSettings, {"--gpsd=aucun", QStringLiteral("--indi=127.0.0.1:%1").arg(indi.Port())});
    QString warned;
    for (int i = 0; i < 50 && warned.isEmpty(); ++i) {
        const QJsonArray warnings = JsonOf(web.Get("/etat.json").body).value("avertissements").toArray();
        for (const QJsonValue& warning : warnings)
            if (warning.toString().contains(QStringLiteral("Telescope Simulator")))
                warned = warning.toString();
        std::this_thread::sleep_for(100ms);
    }
    EXPECT_TRUE(warned.contains(QStringLiteral("longitude"))) << warned.toStdString();
}

// What the page's SVG draws, read back: each dot (cx, cy, r) in the order written, the
// chosen one's index, the texts, and whether an outline is drawn.
struct TSvgRead {
    std::vector<QPointF> dots;
    int chosen = -1;
    QStringList texts;
    bool outline = false;
    int circles = 0; // every circle, dots included
};

TSvgRead ReadSvg(const std::string& page)
{
    TSvgRead read;
    const std::size_t from = page.find("<svg");
    const std::size_t to = page.find("</svg>");
    if (from == std::string::npos || to == std::string::npos)
        return read;
    QXmlStreamReader xml(QByteArray::fromStdString(page.substr(from, to + 6 - from)));
    while (!xml.atEnd()) {
        if (xml.readNext() != QXmlStreamReader::StartElement)
            continue;
        const QXmlStreamAttributes a = xml.attributes();
        if (xml.name() == QStringLiteral("circle")) {
            ++read.circles;
            if (a.value("class").toString().split(' ').contains(QStringLiteral("etoile"))) {
                if (a.value("id") == QStringLiteral("etoile-polaire"))
                    read.chosen = static_cast<int>(read.dots.size());
                read.dots.emplace_back(a.value("cx").toDouble(), a.value("cy").toDouble());
            }
        } else if (xml.name() == QStringLiteral("text")) {
            read.texts << xml.readElementText();
        } else if (xml.name() == QStringLiteral("polygon")) {
            read.outline = true;
        }
    }
    EXPECT_FALSE(xml.hasError()) << xml.errorString().toStdString();
    return read;
}

// The page draws the polar-scope view's own picture for the options file's choices:
// every star where the view's picture puts it (angle within a degree, distance within a
// hundredth of the ring), the same names, year circles and outline, the same legend.
TEST(WebServer, ThePagesPictureIsTheView)
{
    TWebRun web;
    const TObserverInputs paris{13, 0, 2, 20, 0};
    struct Case {
        const char* options;
        double latitude;
        TReticleView view;
    };
    const Case cases[] = {
        {"reticule=horloge\nvue=renversee\nrotation=0\n",
         48.85,
         {TReticleChoice::Clock, TViewOrientation::Inverted, 0}},
        {"reticule=horloge-annees\nvue=droite\nrotation=30\n",
         48.85,
         {TReticleChoice::ClockAndYears, TViewOrientation::Straight, 30}},
        {"reticule=trois-etoiles\nvue=miroir\nrotation=330\n",
         48.85,
         {TReticleChoice::ThreeStars, TViewOrientation::Mirror, 330}},
        {"reticule=octant\nvue=renversee\nrotation=0\n",
         -33.87,
         {TReticleChoice::Octant, TViewOrientation::Inverted, 0}},
    };
    for (const Case& c : cases) {
        const std::string options = std::string(c.options) + "latitude=" + std::to_string(c.latitude) + "\n";
        web.WriteFile("options_quorvel.txt", options);
        // The page follows the file within its look at the files; then drawn for now.
        TSvgRead read;
        TPolarPicture picture;
        for (int attempt = 0; attempt < 40; ++attempt) {
            const TClockReading now = ReadLocalClock();
            const std::string page = web.Get("/").body;
            TSkyRequest request;
            request.polarPicture = c.view;
            picture = *ObserverSkyOf(now, paris, PlaceOfLatitude(c.latitude, TPlaceSource::File), request).picture;
            read = ReadSvg(page);
            if (page.find(HtmlText(picture.legend)) != std::string::npos && read.dots.size() == picture.stars.size())
                break;
            std::this_thread::sleep_for(100ms);
        }
        ASSERT_EQ(read.dots.size(), picture.stars.size()) << c.options;
        const double perArcmin = kRingUnits / picture.ringArcmin;
        for (std::size_t i = 0; i < picture.stars.size(); ++i) {
            const TStarDot& star = picture.stars[i];
            const QPointF at = read.dots[i];
            const double angle = std::atan2(at.x(), -at.y()) * 180.0 / std::numbers::pi;
            EXPECT_LE(std::abs(std::remainder(angle - star.angleDegrees, 360.0)), 1.0) << c.options << star.name;
            EXPECT_NEAR(std::hypot(at.x(), at.y()), star.distanceArcmin * perArcmin, 1.0) << c.options << star.name;
            EXPECT_EQ(read.chosen == static_cast<int>(i), star.role == TStarRole::Chosen) << c.options << star.name;
            EXPECT_EQ(read.texts.contains(QString::fromStdString(star.name)), star.named) << c.options << star.name;
        }
        for (const TYearCircle& circle : picture.yearCircles)
            EXPECT_TRUE(read.texts.contains(QString::number(circle.year))) << c.options << circle.year;
        EXPECT_EQ(read.outline, !picture.outline.empty()) << c.options;
        // The ring, the year circles, the dotted circle, the dots, the chosen star's ring.
        EXPECT_EQ(read.circles, 1 + static_cast<int>(picture.yearCircles.size()) + (picture.dottedCircleArcmin ? 1 : 0)
                                    + static_cast<int>(picture.stars.size()) + 1)
            << c.options;
    }
}

TEST(WebServer, ExitsWith2InFrenchWhenItCannotListenOrIsMisused)
{
    TWebRun web; // holds its port
    struct Case {
        std::vector<std::string> options;
        const char* says;
    };
    const Case cases[] = {
        {{"--listen=127.0.0.1:" + std::to_string(web.Port())}, "le port est déjà pris"},
        {{"--listen=192.0.2.1:8090"}, "n'est pas une adresse de la machine"},
        {{"--listen=localhost"}, "adresse d'écoute invalide"},
        {{"--host=bad_name"}, "nom d'hôte invalide"},
        {{"--frobnicate"}, "essayez --help"},
    };
    for (const Case& c : cases) {
        std::vector<std::string> command = EmulatorWords();
        command.push_back(BuildProgram("quorvel-web"));
        command.push_back("--gpsd=aucun");
        command.insert(command.end(), c.options.begin(), c.options.end());
        const TProcessResult run = RunProgram(command, 20s);
        EXPECT_EQ(run.exitCode, 2) << c.options.front();
        EXPECT_NE(run.err.find(c.says), std::string::npos) << run.err;
        EXPECT_TRUE(run.err.starts_with("quorvel-web : ")) << run.err;
    }
    for (const char* question : {"--help", "--version"}) {
        std::vector<std::string> command = EmulatorWords();
        command.push_back(BuildProgram("quorvel-web"));
        command.push_back(question);
        const TProcessResult run = RunProgram(command, 20s);
        EXPECT_EQ(run.exitCode, 0) << question;
        EXPECT_NE(run.out.find("quorvel-web"), std::string::npos) << run.out;
    }
}

// ---- In a real browser ----

class WebBrowser : public ::testing::Test {
protected:
    static void SetUpTestSuite() { browser_ = new TChromium; }
    static void TearDownTestSuite()
    {
        delete browser_;
        browser_ = nullptr;
    }
    void SetUp() override
    {
        if (UnderUserModeEmulator())
            GTEST_SKIP() << "the browser runs natively; the cross suites check the server alone";
        ASSERT_TRUE(browser_->Installed()) << "chromium is not installed (scripts/install-deps)";
        ASSERT_TRUE(browser_->Ready()) << "chromium did not open a page";
        browser_->AllowScripts(true);
    }
    static TChromium* browser_;
};
TChromium* WebBrowser::browser_ = nullptr;

QString Text(TChromium& browser, const char* id)
{
    return browser.Evaluate(QStringLiteral("document.getElementById('%1').textContent").arg(QLatin1String(id)))
        .toString();
}

TEST_F(WebBrowser, TheSiderealTimeIsTheToolsAndMovesEverySecond)
{
    TWebRun web;
    browser_->Navigate(web.Url());
    // One second of the page, its local time and its sidereal time together; the
    // tool asked for that very instant (a tool started "now" would start late on a
    // loaded machine).
    const QJsonObject shown = browser_
                                  ->Evaluate("({local:document.getElementById('heure-locale').textContent,"
                                             "sidereal:document.getElementById('heure-siderale').textContent})")
                                  .toObject();
    const QString local = shown.value("local").toString();
    const QString first = shown.value("sidereal").toString();
    ASSERT_EQ(SecondsOf(local) >= 0, true) << local.toStdString();
    const std::string at = QDate::currentDate().toString(Qt::ISODate).toStdString() + "T" + local.toStdString();
    const TProcessResult tool = web.Tool({"--at=" + at});
    ASSERT_EQ(tool.exitCode, 0) << tool.err;
    const QStringList lines = QString::fromStdString(tool.out).split(u'\n');
    ASSERT_GE(lines.size(), 6);
    EXPECT_LE(ApartSeconds(SecondsOf(first), SecondsOf(lines[4])), 1)
        << first.toStdString() << " against " << lines[4].toStdString() << " at " << at;
    // The stream brings the next second within 2 s.
    EXPECT_TRUE(browser_->WaitFor(
        QStringLiteral("document.getElementById('heure-siderale').textContent !== '%1'").arg(first), 2000));
}

TEST_F(WebBrowser, NoPixelHasGreenOrBlueAtAnyBrightness)
{
    TWebRun web;
    for (const int step : PageBrightnessSteps()) {
        SCOPED_TRACE(step);
        browser_->Navigate(web.Url(step == 100 ? QStringLiteral("/") : QStringLiteral("/?eclat=%1").arg(step)));
        ASSERT_TRUE(browser_->WaitFor("document.getElementById('etoile-polaire')", 3000));
        const QImage shot = browser_->Screenshot().convertToFormat(QImage::Format_RGB32);
        ASSERT_FALSE(shot.isNull());
        int coloured = 0, red = 0, brightest = 0;
        QString firstColoured;
        for (int y = 0; y < shot.height(); ++y)
            for (int x = 0; x < shot.width(); ++x) {
                const QRgb pixel = shot.pixel(x, y);
                if ((qGreen(pixel) > 0 || qBlue(pixel) > 0) && coloured++ == 0)
                    firstColoured = QStringLiteral("(%1, %2) is %3").arg(x).arg(y).arg(QColor(pixel).name());
                red += qRed(pixel) > 0 ? 1 : 0;
                brightest = std::max(brightest, qRed(pixel));
            }
        EXPECT_GT(shot.height(), TChromium::kHeight); // the whole page, below the screen too
        if (coloured > 0)
            shot.save(QDir::temp().filePath(QStringLiteral("quorvel-web-coloured-%1.png").arg(step)));
        EXPECT_EQ(coloured, 0) << firstColoured.toStdString() << "; the screenshot is in the temporary folder";
        EXPECT_GT(red, 1000); // something is drawn
        EXPECT_LE(brightest, static_cast<int>(std::lround(200 * step / 100.0)));
    }
}

TEST_F(WebBrowser, ThePoleStarStandsAtTheToolsDialAngle)
{
    TWebRun web;
    browser_->Navigate(web.Url());
    ASSERT_TRUE(browser_->WaitFor("document.getElementById('etoile-polaire')", 3000));
    const QJsonObject at =
        browser_
            ->Evaluate("(function(){var p=document.getElementById('pole').getBoundingClientRect(),"
                       "s=document.getElementById('etoile-polaire').getBoundingClientRect();"
                       "return {dx:(s.x+s.width/2)-(p.x+p.width/2),dy:(s.y+s.height/2)-(p.y+p.height/2)};})()")
            .toObject();
    const TProcessResult tool = web.Tool({"--json", "--of-date"});
    ASSERT_EQ(tool.exitCode, 0) << tool.err;
    const double dial = JsonOf(tool.out).value("etoiles").toArray().at(0).toObject().value("cadran_h").toDouble();
    // Clockwise from the top, on the screen.
    const double shown = std::fmod(
        std::atan2(at.value("dx").toDouble(), -at.value("dy").toDouble()) * 180.0 / std::numbers::pi + 360.0, 360.0);
    double apart = std::fabs(shown - std::fmod(dial * 30.0, 360.0));
    apart = std::min(apart, 360.0 - apart);
    EXPECT_LE(apart, 1.0) << "drawn at " << shown << " deg, the tool's dial " << dial << " h";
}

TEST_F(WebBrowser, TheReadingIsLargeAndTheButtonsDimThePageAlone)
{
    TWebRun web;
    browser_->Navigate(web.Url());
    const QJsonObject size =
        browser_
            ->Evaluate("(function(){var r=document.getElementById('lecture').getBoundingClientRect();"
                       "return {h:r.height,side:Math.min(innerWidth,innerHeight),"
                       "font:parseFloat(getComputedStyle(document.getElementById('lecture')).fontSize)};})()")
            .toObject();
    EXPECT_GE(size.value("font").toDouble(), 0.15 * size.value("side").toDouble());
    EXPECT_GE(size.value("h").toDouble(), 0.15 * size.value("side").toDouble());

    browser_->Evaluate("document.querySelector('nav a[data-eclat=\"50\"]').click()");
    EXPECT_EQ(browser_->Evaluate("getComputedStyle(document.getElementById('heure-siderale')).color").toString(),
              QStringLiteral("rgb(100, 0, 0)"));
    EXPECT_EQ(browser_->Evaluate("location.search").toString(), QStringLiteral("?eclat=50"));
    // The window's files are not the page's to change.
    std::this_thread::sleep_for(1500ms);
    EXPECT_EQ(web.ReadFile("options_quorvel.txt"), QByteArray("(none)"));
}

TEST_F(WebBrowser, AChoiceMadeInTheWindowShowsWithinTwoSeconds)
{
    TWebRun web;
    browser_->Navigate(web.Url());
    ASSERT_TRUE(browser_->WaitFor("document.getElementById('heure-siderale').textContent", 3000));
    // 90° further east: six hours more of sidereal time.
    web.WriteFile("config_quorvel.txt", "13\r\n0\r\n92\r\n20\r\n0\r\n");
    const auto changed = std::chrono::steady_clock::now();
    const TProcessResult tool = web.Tool({});
    const QString expected = QString::fromStdString(tool.out).split(u'\n').value(4);
    ASSERT_TRUE(browser_->WaitFor(QStringLiteral("Math.abs(((s)=>{var p=s.split(':');return p[0]*3600+p[1]*60+p[2]*1})"
                                                 "(document.getElementById('heure-siderale').textContent)-%1)<=1")
                                      .arg(SecondsOf(expected)),
                                  2500))
        << Text(*browser_, "heure-siderale").toStdString() << " against " << expected.toStdString();
    EXPECT_LT(std::chrono::steady_clock::now() - changed, 2500ms);
}

TEST_F(WebBrowser, ALostServerIsSaidAndAPageWithoutScriptReloads)
{
    {
        TWebRun web;
        browser_->Navigate(web.Url());
        ASSERT_TRUE(browser_->WaitFor("document.getElementById('connexion').hidden", 2000));
        ::kill(web.Pid(), SIGKILL);
        EXPECT_TRUE(browser_->WaitFor("!document.getElementById('connexion').hidden", 5000));
        EXPECT_NE(Text(*browser_, "connexion").indexOf(QStringLiteral("Connexion perdue")), -1);
    }
    TWebRun web;
    browser_->AllowScripts(false);
    browser_->Navigate(web.Url());
    const double loaded = browser_->Evaluate("performance.timeOrigin").toDouble();
    // The page asks for itself again every 5 s.
    EXPECT_TRUE(browser_->WaitFor(QStringLiteral("performance.timeOrigin !== %1").arg(loaded, 0, 'f', 3), 7000));
    browser_->AllowScripts(true);
}

TEST_F(WebBrowser, AGpsTenMinutesAheadIsWarnedOf)
{
    RealGpsd gpsd;
    ASSERT_TRUE(gpsd.Installed()) << "gpsd is not installed (scripts/install-deps)";
    ASSERT_TRUE(gpsd.Listening()) << gpsd.Said().toStdString();
    TWebRun web(kParisSettings, {QStringLiteral("--gpsd=127.0.0.1:%1").arg(gpsd.Port()), "--indi=aucun"});
    browser_->Navigate(web.Url());
    const bool synchronised = KernelSynchronised(ReadKernelClock());
    bool warned = false;
    for (int i = 0; i < 20 && !warned; ++i) {
        gpsd.Send(600);
        warned = browser_
                     ->Evaluate("document.getElementById('avertissements').textContent.indexOf('retarde de 10 "
                                "min') >= 0")
                     .toBool();
        std::this_thread::sleep_for(500ms);
    }
    if (synchronised) {
        // A clock a time service keeps is not condemned by a receiver.
        EXPECT_FALSE(warned);
        return;
    }
    EXPECT_TRUE(warned) << Text(*browser_, "avertissements").toStdString();
    EXPECT_EQ(Text(*browser_, "horloge"), QStringLiteral("fausse"));
}

} // namespace
