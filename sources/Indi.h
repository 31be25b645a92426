#pragma once

// The mount through INDI, the protocol that drives telescopes on Linux: an XML stream
// over TCP (version 1.7, port 7624) between a server (indiserver) that runs the
// devices' drivers and any number of clients. A client sends <getProperties
// version="1.7"/>; the server answers with every property of every device
// (def...Vector), then sends their updates (set...Vector) and their deletions
// (delProperty) as they come. A mount's TIME_UTC and GEOGRAPHIC_COORD exist only while
// it is connected; the clock never connects or disconnects a device (another client,
// Ekos say, may be driving it): it follows those that have them, and sends them new
// values only when the observer asks (MountSettingXml).
//
// The stream comes from the network: every element is bounded (kElementLimitBytes),
// the number of mounts too, and anything that is not XML ends the connection with a
// French word for it.

#include "MountCheck.h"

#include <QByteArray>
#include <QElapsedTimer>
#include <QObject>
#include <QString>
#include <QXmlStreamReader>

#include <cstdint>
#include <functional>
#include <optional>
#include <string>
#include <vector>

class TServerLink;

// Where the INDI server listens.
struct TIndiAddress {
    QString host = QStringLiteral("localhost");
    quint16 port = 7624;

    bool operator==(const TIndiAddress&) const = default;
};

// "HOST:PORT" as for gpsd (Gpsd.h: a name, an IPv4 address or [IPv6]:PORT); nothing
// for any other text. "aucun" and "none" turn INDI off (GpsdTurnedOff).
std::optional<TIndiAddress> ParseIndiAddress(const std::string& text);
// The value of an --indi option, as every program reads it (TakeGpsdOption).
std::string TakeIndiOption(const std::string& value, std::optional<TIndiAddress>& address);
std::string IndiAddressText(const TIndiAddress& address);

// A mount the stream follows: the device's name as the server gives it (to send to
// it) and what it holds.
struct TIndiMount {
    std::string device;
    TMountState state;
};

// One property report (def or set) of a followed property, for a read-back.
struct TIndiReport {
    std::string device;
    std::string property; // "TIME_UTC", "GEOGRAPHIC_COORD"
    std::string state;    // "Idle", "Ok", "Busy", "Alert"
    bool update = false;  // a set...Vector
};

// Cuts the server's stream into its top-level messages by their bytes, and drops the
// updates (set...Vector) of properties the clock does not read before any XML reader
// sees them: a connected mount reports its coordinates several times a second, and
// reading each of them as XML was most of what following a mount cost the idle
// window. Everything else goes through unchanged, for the reader to judge. Anything
// the cut does not expect (a comment, a declaration, text between messages, a start
// tag longer than kStartTagLimitBytes, an end tag out of place) stops the cutting for
// the rest of the connection: from then on every byte goes to the reader, which
// refuses what is not XML.
class TIndiSkimmer {
public:
    static constexpr std::size_t kStartTagLimitBytes = 4096;

    // Appends to `kept` what the reader must see of `bytes`.
    void Take(const QByteArray& bytes, QByteArray& kept);
    // Bytes of the message being dropped so far (bounded by the caller, as a kept
    // message is).
    qint64 DroppingBytes() const { return state_ == TState::Dropping ? dropping_ : 0; }
    // Bytes dropped since the connection began.
    qint64 DroppedBytes() const { return dropped_; }
    bool Cutting() const { return state_ != TState::Off; }

private:
    enum class TState { Between, StartTag, Passing, Dropping, Off };
    void StartTagRead(QByteArray& kept);

    TState state_ = TState::Between;
    std::string startTag_;
    char quote_ = 0;          // inside an attribute's value: its quote
    std::string endTag_;      // "</setNumberVector", what ends the message
    std::size_t matched_ = 0; // of endTag_; past its end: waiting for '>'
    qint64 dropping_ = 0;
    qint64 dropped_ = 0;
};

// The server's side of a connection, read as it arrives. Plain: no socket, so that
// the rules are tested on streams of the tests' own.
class TIndiStream {
public:
    // No single element of the stream (a top-level message with all it holds) may
    // exceed this: the properties a clock reads are a few hundred bytes, and the
    // client never asks for BLOBs (images), the only large ones.
    static constexpr qint64 kElementLimitBytes = 1 << 20;
    // Mounts followed at once; a server with more is named and the rest ignored.
    static constexpr std::size_t kMountLimit = 16;
    // Device names longer than this are no mount of ours.
    static constexpr int kDeviceNameLimit = 256;

    TIndiStream();

    // Reads `bytes`, which arrived when the computer's clock read `nowUnixMs`. False
    // once the stream is refused (Problem() says why): nothing more is read.
    bool Feed(const QByteArray& bytes, std::int64_t nowUnixMs);

    const std::vector<TIndiMount>& Mounts() const { return mounts_; }
    // French, empty while all is well: "flux INDI illisible ...", "élément INDI de
    // plus de 1 Mo ...", "plus de 16 montures ...".
    const std::string& Problem() const { return problem_; }
    bool Refused() const { return refused_; }
    // The reports of followed properties since the last call.
    std::vector<TIndiReport> TakeReports();
    // Property definitions seen so far (any device, any property): the first burst
    // after getProperties tells the client what the server has.
    std::int64_t Definitions() const { return definitions_; }
    // Whether what a judgement of the mounts reads changed since the last call: a
    // report that repeats what a mount holds (its time a second later, with the same
    // difference as the clock's words give it: SameJudgedMount) changes nothing.
    bool TakeChanged();
    // Bytes of updates no check reads, dropped unread (TIndiSkimmer).
    qint64 SkippedBytes() const { return skimmer_.DroppedBytes(); }

private:
    struct TMessage {
        QString tag, device, property, state;
        std::vector<std::pair<std::string, std::string>> elements;
    };
    void Refuse(const std::string& problem);
    void Apply(const TMessage& message, std::int64_t nowUnixMs);

    TIndiSkimmer skimmer_;
    QXmlStreamReader reader_;
    int depth_ = 0;
    bool changed_ = false;
    qint64 pendingBytes_ = 0; // fed since the last complete top-level message
    bool refused_ = false;
    bool relevant_ = false;
    TMessage message_;
    QString elementName_;
    QString elementText_;
    std::vector<TIndiMount> mounts_;
    std::vector<TIndiReport> reports_;
    std::string problem_;
    std::int64_t definitions_ = 0;
};

// What goes to set one mount: newTextVector TIME_UTC (UTC, OFFSET) and, when the
// plan sends it, newNumberVector GEOGRAPHIC_COORD (LAT, LONG 0..360 east, ELEV).
// `utcUnixMs`: the computer's clock now.
QByteArray MountSettingXml(const TMountSetting& setting, std::int64_t utcUnixMs);

// The connection (ServerLink.h): never blocks; asks again every 30 s while no server answers or
// after it went (no timer while connected; nothing at all while turned off).
class TIndiClient : public QObject {
    Q_OBJECT
public:
    explicit TIndiClient(QObject* parent = nullptr);

    // Connects to `address`, or turns INDI off (nothing), dropping any connection.
    void SetAddress(std::optional<TIndiAddress> address);
    std::optional<TIndiAddress> Address() const { return address_; }

    enum class TLink { Off, Connecting, Connected, WaitingToRetry };
    TLink Link() const;
    // The mounts followed while connected.
    const std::vector<TIndiMount>& Mounts() const;
    // The last connection's refusal of its stream, French; empty when none.
    const std::string& Problem() const { return problem_; }
    // Milliseconds since the last property definition, or since the connection when
    // none came yet: the answer to getProperties has ended when this grows.
    qint64 QuietMilliseconds() const { return quiet_.isValid() ? quiet_.elapsed() : 0; }

    // Sends raw INDI XML (MountSettingXml) while connected; false otherwise.
    bool Send(const QByteArray& xml);

    static constexpr int kRetryMilliseconds = 30000;

signals:
    // The mounts or what they hold changed, or the connection came or went.
    void MountsChanged();
    // A followed property was reported (def or set).
    void Reported(const TIndiReport& report);

private:
    void Read();

    std::optional<TIndiAddress> address_;
    TServerLink* link_; // the connection, its lookup and its retry (ServerLink.h)
    std::optional<TIndiStream> stream_;
    std::string problem_;
    QElapsedTimer quiet_;
    std::int64_t definitionsSeen_ = 0;
};

// For the command-line tool: runs the event loop until `done` says so (checked every
// 20 ms and after each report) or `timeoutMs` has passed. False at the time limit.
bool WaitForIndi(TIndiClient& client, int timeoutMs, const std::function<bool()>& done);
