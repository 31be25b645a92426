#pragma once

// A GPS receiver through gpsd, the daemon that owns it on the observer's machine,
// spoken to in its JSON protocol over TCP: after ?WATCH={"enable":true,"json":true}
// gpsd sends one JSON object a line; a TPV report carries the fix (mode 2 or 3) with
// its UTC time, latitude and longitude; a TOFF report, when gpsd sends one, pairs the
// GPS second with the system clock at the instant the receiver's message began, the
// better measure (a TPV is read 0.1 to 1 s after its second: NMEA comes after it); a
// PPS report pairs them at the receiver's pulse, the best; a SKY report lists the
// satellites the receiver hears and uses.

#include <QByteArray>
#include <QHostAddress>
#include <QList>
#include <QObject>
#include <QString>

#include <cstdint>
#include <optional>
#include <string>

class QTimer;
class TServerLink;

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
// The value of a --gpsd option, as every program reads it: an address into `address`,
// or none for "aucun" / "none". Otherwise `address` is left as it was and the problem
// is returned in French, as the command line says it; empty when the value is good.
std::string TakeGpsdOption(const std::string& value, std::optional<TGpsdAddress>& address);
// "localhost:2947", "[::1]:2947".
std::string GpsdAddressText(const TGpsdAddress& address);

// What a line from gpsd tells.
struct TGpsdReport {
    enum class TKind { Other, Fix, NoFix, TimeOffset, Pulse, Sky } kind = TKind::Other;
    // Fix, TimeOffset and Pulse: GPS time minus the system clock, seconds (positive:
    // the computer is behind). As gpsd gives it: the clock's evidence judges whether
    // the GPS's date is believable.
    double gpsAheadSeconds = 0;
    // Fix: the position when the receiver gives it (degrees, north and east positive):
    // a latitude only when usable (UsableLatitude: finite, strictly within +-90), a
    // longitude only when finite and within +-180.
    std::optional<double> latitudeDegrees;
    std::optional<double> longitudeDegrees;
    // Sky: the satellites the receiver uses for its fix and hears (used, ss > 0).
    int satellitesUsed = 0;
};

// One line of gpsd's output, read when the system clock showed `receivedUnixMs`
// (Unix milliseconds). Anything that is not a report we use (garbage, a VERSION or
// DEVICES object, a TPV without time) is Other, never an error.
TGpsdReport ParseGpsdLine(const QByteArray& line, std::int64_t receivedUnixMs);

// The latest fix of a receiver that sees the sky.
struct TGpsFix {
    double gpsAheadSeconds = 0;
    std::optional<double> latitudeDegrees;
    std::optional<double> longitudeDegrees;

    bool operator==(const TGpsFix&) const = default;
};

// A GPS knows the time and the place only from the satellites it receives. A
// receiver that gives a fix without them (a virtual GPS that stamps the computer's
// own clock on its sentences, a replay, a receiver in a drawer repeating its last
// fix) knows nothing, and its fix counts neither for the time nor for the place.
// gpsd tells it two ways: its SKY report lists the satellites with `used` and their
// signal `ss` (gpsd sends none without the receiver's GSV sentences), and its PPS
// report comes from a pulse only a receiver locked on the satellites gives.
inline constexpr int kSatellitesForAFix = 4;                 // used with a signal: a 3-D fix and its time
inline constexpr std::int64_t kSkyFreshMilliseconds = 10000; // a SKY or PPS older than this no longer counts

// What gpsd has said of its receiver, as a witness.
struct TGpsdState {
    enum class TStatus {
        TurnedOff,    // no gpsd asked
        NoAnswer,     // nothing answers at the address (refused, closed, silent)
        HostUnknown,  // the address's name does not resolve
        NoFix,        // gpsd answers; its receiver has no fix
        NoSatellites, // a fix, but neither satellites used with a signal nor a pulse
        Fix,          // a fix from a receiver that sees the sky
    };
    TStatus status = TStatus::TurnedOff;
    std::string address;        // "localhost:2947"; empty while turned off
    std::optional<TGpsFix> fix; // exactly while the status is Fix
};

// gpsd's reports one after another, into what they say of the receiver: the window's
// connection and the tool's question both read gpsd through it. Times are of a
// monotonic clock, milliseconds.
class TGpsdReader {
public:
    // One line, read when the system clock showed `receivedUnixMs` and the monotonic
    // clock `monotonicMs`. True when the status or the fix changed.
    bool Take(const QByteArray& line, std::int64_t receivedUnixMs, std::int64_t monotonicMs);
    // NoAnswer until gpsd says anything; then NoFix, NoSatellites or Fix.
    TGpsdState::TStatus Status() const { return status_; }
    const std::optional<TGpsFix>& Fix() const { return fix_; }

private:
    bool SeesTheSky(std::int64_t monotonicMs) const;

    TGpsdState::TStatus status_ = TGpsdState::TStatus::NoAnswer;
    std::optional<TGpsFix> fix_;
    std::optional<double> timeOffset_;    // from the last TOFF, which a TPV's own measure yields to
    std::optional<double> pulseOffset_;   // from the last PPS, the best measure of all
    std::optional<std::int64_t> skyMs_;   // the last SKY with enough satellites
    std::optional<std::int64_t> pulseMs_; // the last PPS
};

// The window's connection (ServerLink.h): never blocks (a name is resolved on a thread
// of its own), asks again every 30 s while no gpsd answers (no timer runs while
// connected; nothing at all while turned off), and forgets the fix when gpsd goes
// away. A gpsd that sends faster than any receiver (a flood, a replay at full speed)
// is read a slice at a time, a few slices a second, and the window hears of what the
// slices ended with at most a few times a second: the event loop stays the
// observer's.
class TGpsdClient : public QObject {
    Q_OBJECT
public:
    explicit TGpsdClient(QObject* parent = nullptr);

    // Connects to `address`, or turns gpsd off (nothing), dropping any connection.
    void SetAddress(std::optional<TGpsdAddress> address);
    std::optional<TGpsdAddress> Address() const { return address_; }

    // What gpsd has said, as the signals last told it: whoever reads it after a
    // signal, or between two, sees what the window was told.
    const TGpsdState& State() const { return told_; }
    // The latest fix told, while gpsd is connected and its receiver sees the sky.
    const std::optional<TGpsFix>& Fix() const { return told_.fix; }

    static constexpr int kRetryMilliseconds = 30000;
    // At most this much of gpsd's output is read in one turn of the event loop, and
    // Qt holds at most four such slices: beyond, the kernel's buffers fill and TCP
    // slows gpsd down.
    static constexpr qint64 kSliceBytes = 64 * 1024;
    // A slice that leaves more to read is followed by the next after this pause.
    static constexpr int kSlicePauseMilliseconds = 100;
    // The signals come at most once in this time while gpsd's reports change; what
    // changed meanwhile comes at its end.
    static constexpr int kQuietMilliseconds = 250;

signals:
    // The fix came, changed or went.
    void FixChanged();
    // The state changed: the fix, or gpsd's answer (see TGpsdState).
    void StateChanged();

private:
    void ReadLines();
    // What the last connection's reports said, gone with it.
    void ForgetReports();
    // Sets the status (and the fix with it) and tells what changed, at once: a
    // connection that comes or goes, an address changed.
    void Become(TGpsdState::TStatus status, const std::optional<TGpsFix>& fix);
    // What gpsd's reports changed: told unless the signals told something within
    // kQuietMilliseconds, then at the end of that time.
    void Tell();
    // Emits what changed since the signals last told; true when anything had.
    bool Publish();

    std::optional<TGpsdAddress> address_;
    TServerLink* link_; // the connection, its lookup and its retry (ServerLink.h)
    QTimer* slicePause_ = nullptr;
    QTimer* quiet_ = nullptr;
    TGpsdState state_; // what gpsd's reports say now
    TGpsdState told_;  // what the signals last told: State()
    TGpsdReader reader_;
    QByteArray unfinished_; // the start of a line whose end has not come yet
};

// For the command-line tool: connects to gpsd and waits at most `timeoutMs` for the
// fix of a receiver that sees the sky, blocking. Without one in time, what gpsd said
// instead: no answer, an unknown host, no fix, a fix without satellites.
TGpsdState AskGpsdOnce(const TGpsdAddress& address, int timeoutMs = 3000);
