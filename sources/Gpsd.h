#pragma once

// A GPS receiver through gpsd, the daemon that owns it on the observer's machine,
// spoken to in its JSON protocol over TCP: after ?WATCH={"enable":true,"json":true}
// gpsd sends one JSON object a line; a TPV report carries the fix (mode 2 or 3) with
// its UTC time, latitude and longitude; a TOFF report, when gpsd sends one, pairs the
// GPS second with the system clock at the instant the receiver's message began, the
// better measure (a TPV is read 0.1 to 1 s after its second: NMEA comes after it).

#include <QByteArray>
#include <QObject>
#include <QString>

#include <cstdint>
#include <optional>
#include <string>

class QTcpSocket;
class QTimer;

// Where gpsd listens.
struct TGpsdAddress {
    QString host = QStringLiteral("localhost");
    quint16 port = 2947;

    bool operator==(const TGpsdAddress&) const = default;
};

// "HOST:PORT" (a name or an IPv4 address, or [IPv6]:PORT), port 1..65535; nothing
// for any other text. The words that turn gpsd off are not addresses: see
// GpsdTurnedOff.
std::optional<TGpsdAddress> ParseGpsdAddress(const std::string& text);
// "aucun" or "none": the observer wants no gpsd asked.
bool GpsdTurnedOff(const std::string& text);
// "localhost:2947", "[::1]:2947".
std::string GpsdAddressText(const TGpsdAddress& address);

// What a line from gpsd tells.
struct TGpsdReport {
    enum class TKind { Other, Fix, NoFix, TimeOffset } kind = TKind::Other;
    // Fix and TimeOffset: GPS time minus the system clock, seconds (positive: the
    // computer is behind).
    double gpsAheadSeconds = 0;
    // Fix: the position when the receiver gives it (degrees, north and east positive).
    std::optional<double> latitudeDegrees;
    std::optional<double> longitudeDegrees;
};

// One line of gpsd's output, read when the system clock showed `receivedUnixMs`
// (Unix milliseconds). Anything that is not a report we use (garbage, a VERSION or
// DEVICES object, a TPV without time) is Other, never an error.
TGpsdReport ParseGpsdLine(const QByteArray& line, std::int64_t receivedUnixMs);

// The latest fix gpsd gave.
struct TGpsFix {
    double gpsAheadSeconds = 0;
    std::optional<double> latitudeDegrees;
    std::optional<double> longitudeDegrees;
};

// The window's connection: never blocks, asks again every 30 s while no gpsd
// answers (no timer runs while connected; nothing at all while turned off), and
// forgets the fix when gpsd goes away.
class TGpsdClient : public QObject {
    Q_OBJECT
public:
    explicit TGpsdClient(QObject* parent = nullptr);

    // Connects to `address`, or turns gpsd off (nothing), dropping any connection.
    void SetAddress(std::optional<TGpsdAddress> address);
    std::optional<TGpsdAddress> Address() const { return address_; }

    // The latest fix, while gpsd is connected and has one.
    const std::optional<TGpsFix>& Fix() const { return fix_; }

    static constexpr int kRetryMilliseconds = 30000;

signals:
    // The fix came, changed or went.
    void FixChanged();

private:
    void Connect();
    void ReadLines();
    void Lost();

    std::optional<TGpsdAddress> address_;
    QTcpSocket* socket_ = nullptr;
    QTimer* retry_ = nullptr;
    std::optional<TGpsFix> fix_;
    std::optional<double> timeOffset_; // from the last TOFF, which a TPV's own measure yields to
};

// The tool's whole question (quorvel-tick --clock): the kernel's view and, unless
// gpsd is turned off (nothing), a fix asked of gpsd for at most `timeoutMs`; the
// system clock and the sources' date. Judged as the window judges. The fix, when one
// came, into `fix` when given (its latitude is the observer's place).
struct TClockJudgement;
TClockJudgement JudgeSystemClock(const std::optional<TGpsdAddress>& gpsd, int timeoutMs = 3000,
                                 std::optional<TGpsFix>* fix = nullptr);

// For the command-line tool: connects to gpsd and waits at most `timeoutMs` for a
// fix, blocking. Nothing when none came in time.
std::optional<TGpsFix> AskGpsdOnce(const TGpsdAddress& address, int timeoutMs = 3000);
