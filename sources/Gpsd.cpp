#include "Gpsd.h"

#include "CommandLineReader.h"
#include "KernelClock.h"
#include "ObserverPlace.h"
#include "ServerLink.h"

#include <QDateTime>
#include <QDeadlineTimer>
#include <QJsonArray>
#include <QJsonDocument>
#include <QJsonObject>
#include <QTcpSocket>
#include <QTimer>

#include <algorithm>
#include <chrono>
#include <cmath>

namespace {

const QByteArray kWatch = QByteArrayLiteral("?WATCH={\"enable\":true,\"json\":true}\n");
constexpr int kMaximumLineBytes = 65536; // gpsd's longest reports are a few kB
constexpr std::size_t kLongestHostName = 253;

std::optional<double> Finite(const QJsonValue& value)
{
    if (!value.isDouble() || !std::isfinite(value.toDouble()))
        return std::nullopt;
    return value.toDouble();
}

// Starts `timer`, a single-shot timer of `owner`'s calling `slot`, made on its first
// use: a client that never needs it holds none.
template <typename Owner>
void StartSingleShot(QTimer*& timer, Owner* owner, int milliseconds, void (Owner::*slot)())
{
    if (timer == nullptr) {
        timer = new QTimer(owner);
        timer->setSingleShot(true);
        timer->setInterval(milliseconds);
        QObject::connect(timer, &QTimer::timeout, owner, slot);
    }
    timer->start();
}

std::int64_t MonotonicMilliseconds()
{
    return std::chrono::duration_cast<std::chrono::milliseconds>(std::chrono::steady_clock::now().time_since_epoch())
        .count();
}

// A TOFF or PPS report: the GPS's second and the system clock at one instant, each
// as seconds and nanoseconds. Nothing when a field is missing.
std::optional<double> PairedOffset(const QJsonObject& object)
{
    const auto realSec = Finite(object.value(QStringLiteral("real_sec")));
    const auto realNsec = Finite(object.value(QStringLiteral("real_nsec")));
    const auto clockSec = Finite(object.value(QStringLiteral("clock_sec")));
    const auto clockNsec = Finite(object.value(QStringLiteral("clock_nsec")));
    if (!realSec || !realNsec || !clockSec || !clockNsec)
        return std::nullopt;
    return (*realSec - *clockSec) + (*realNsec - *clockNsec) / 1e9;
}

} // namespace

std::optional<TGpsdAddress> ParseGpsdAddress(const std::string& text)
{
    const std::size_t colon = text.rfind(':');
    if (colon == std::string::npos || colon == 0)
        return std::nullopt;
    std::string host = text.substr(0, colon);
    const std::string port = text.substr(colon + 1);
    if (host.front() == '[') {
        if (host.size() < 3 || host.back() != ']')
            return std::nullopt;
        host = host.substr(1, host.size() - 2);
    } else if (host.find(':') != std::string::npos) {
        return std::nullopt; // an IPv6 address needs its brackets
    }
    if (port.empty() || port.size() > 5)
        return std::nullopt;
    long value = 0;
    for (char c : port) {
        if (c < '0' || c > '9')
            return std::nullopt;
        value = value * 10 + (c - '0');
    }
    if (value < 1 || value > 65535)
        return std::nullopt;
    // A name in the DNS is at most 253 characters: anything longer is no host.
    if (host.size() > kLongestHostName)
        return std::nullopt;
    for (unsigned char c : host)
        if (c <= ' ' || c == 0x7f)
            return std::nullopt;
    return TGpsdAddress{QString::fromStdString(host), static_cast<quint16>(value)};
}

bool GpsdTurnedOff(const std::string& text)
{
    return text == "aucun" || text == "none";
}

std::string TakeGpsdOption(const std::string& value, std::optional<TGpsdAddress>& address)
{
    if (GpsdTurnedOff(value)) {
        address.reset();
        return {};
    }
    const std::optional<TGpsdAddress> parsed = ParseGpsdAddress(value);
    if (!parsed)
        return InvalidValueProblem("adresse de gpsd", value, "HÔTE:PORT ou aucun");
    address = parsed;
    return {};
}

std::string GpsdAddressText(const TGpsdAddress& address)
{
    const std::string host = address.host.toStdString();
    const bool v6 = host.find(':') != std::string::npos;
    return (v6 ? "[" + host + "]" : host) + ":" + std::to_string(address.port);
}

TGpsdReport ParseGpsdLine(const QByteArray& line, std::int64_t receivedUnixMs)
{
    TGpsdReport report;
    QJsonParseError error;
    const QJsonDocument document = QJsonDocument::fromJson(line, &error);
    if (error.error != QJsonParseError::NoError || !document.isObject())
        return report;
    const QJsonObject object = document.object();
    const QString kind = object.value(QStringLiteral("class")).toString();
    if (kind == QStringLiteral("TPV")) {
        const int mode = object.value(QStringLiteral("mode")).toInt(0);
        const QDateTime time =
            QDateTime::fromString(object.value(QStringLiteral("time")).toString(), Qt::ISODateWithMs);
        if (mode < 2 || !time.isValid()) {
            report.kind = TGpsdReport::TKind::NoFix;
            return report;
        }
        report.kind = TGpsdReport::TKind::Fix;
        report.gpsAheadSeconds = static_cast<double>(time.toMSecsSinceEpoch() - receivedUnixMs) / 1000.0;
        report.latitudeDegrees = Finite(object.value(QStringLiteral("lat")));
        report.longitudeDegrees = Finite(object.value(QStringLiteral("lon")));
        // Judged here, once: the rest of the program takes the fix's latitude as it is.
        report.latitudeDegrees = UsableLatitude(report.latitudeDegrees);
        if (report.longitudeDegrees && std::fabs(*report.longitudeDegrees) > 180)
            report.longitudeDegrees.reset();
        return report;
    }
    if (kind == QStringLiteral("TOFF") || kind == QStringLiteral("PPS")) {
        const std::optional<double> offset = PairedOffset(object);
        if (!offset)
            return report;
        report.kind = kind == QStringLiteral("PPS") ? TGpsdReport::TKind::Pulse : TGpsdReport::TKind::TimeOffset;
        report.gpsAheadSeconds = *offset;
        return report;
    }
    // A SKY without its list (dilutions of precision alone) says nothing of them.
    const QJsonValue satellites = object.value(QStringLiteral("satellites"));
    if (kind == QStringLiteral("SKY") && satellites.isArray()) {
        report.kind = TGpsdReport::TKind::Sky;
        for (const QJsonValue& satellite : satellites.toArray()) {
            const QJsonObject s = satellite.toObject();
            const std::optional<double> signal = Finite(s.value(QStringLiteral("ss")));
            if (s.value(QStringLiteral("used")).toBool(false) && signal && *signal > 0)
                ++report.satellitesUsed;
        }
    }
    return report;
}

bool TGpsdReader::SeesTheSky(std::int64_t monotonicMs) const
{
    const auto fresh = [monotonicMs](const std::optional<std::int64_t>& at) {
        return at && monotonicMs - *at <= kSkyFreshMilliseconds;
    };
    return fresh(skyMs_) || fresh(pulseMs_);
}

bool TGpsdReader::Take(const QByteArray& line, std::int64_t receivedUnixMs, std::int64_t monotonicMs)
{
    const TGpsdState::TStatus statusBefore = status_;
    const std::optional<TGpsFix> fixBefore = fix_;
    // Whatever it says, something answers.
    if (status_ == TGpsdState::TStatus::NoAnswer)
        status_ = TGpsdState::TStatus::NoFix;
    const TGpsdReport report = ParseGpsdLine(line, receivedUnixMs);
    switch (report.kind) {
    case TGpsdReport::TKind::Fix:
        if (SeesTheSky(monotonicMs)) {
            const bool pulseFresh = pulseMs_ && monotonicMs - *pulseMs_ <= kSkyFreshMilliseconds;
            TGpsFix fix;
            fix.gpsAheadSeconds = pulseFresh && pulseOffset_ ? *pulseOffset_
                                  : timeOffset_              ? *timeOffset_
                                                             : report.gpsAheadSeconds;
            fix.latitudeDegrees = report.latitudeDegrees;
            fix.longitudeDegrees = report.longitudeDegrees;
            fix_ = fix;
            status_ = TGpsdState::TStatus::Fix;
        } else {
            fix_.reset();
            status_ = TGpsdState::TStatus::NoSatellites;
        }
        break;
    case TGpsdReport::TKind::NoFix:
        fix_.reset();
        status_ = TGpsdState::TStatus::NoFix;
        break;
    case TGpsdReport::TKind::TimeOffset:
        timeOffset_ = report.gpsAheadSeconds;
        break;
    case TGpsdReport::TKind::Pulse:
        pulseOffset_ = report.gpsAheadSeconds;
        pulseMs_ = monotonicMs;
        break;
    case TGpsdReport::TKind::Sky:
        // The latest SKY decides: one with too few satellites ends the last good one.
        if (report.satellitesUsed >= kSatellitesForAFix)
            skyMs_ = monotonicMs;
        else
            skyMs_.reset();
        break;
    case TGpsdReport::TKind::Other:
        break;
    }
    return status_ != statusBefore || fix_ != fixBefore;
}

TGpsdClient::TGpsdClient(QObject* parent)
    : QObject(parent)
    , link_(new TServerLink(kRetryMilliseconds, 4 * kSliceBytes, this))
{
    connect(link_, &TServerLink::Connected, this, [this] { link_->Write(kWatch); });
    connect(link_, &TServerLink::Readable, this, &TGpsdClient::ReadLines);
    connect(link_, &TServerLink::Lost, this, [this](TServerLoss why) {
        ForgetReports();
        Become(why == TServerLoss::HostUnknown ? TGpsdState::TStatus::HostUnknown : TGpsdState::TStatus::NoAnswer,
               std::nullopt);
    });
}

void TGpsdClient::SetAddress(std::optional<TGpsdAddress> address)
{
    if (address == address_ && (link_->Asking() || !address))
        return;
    address_ = std::move(address);
    link_->Close();
    ForgetReports();
    state_.address = address_ ? GpsdAddressText(*address_) : std::string();
    Become(address_ ? TGpsdState::TStatus::NoAnswer : TGpsdState::TStatus::TurnedOff, std::nullopt);
    if (address_)
        link_->Open(address_->host, address_->port);
}

void TGpsdClient::Become(TGpsdState::TStatus status, const std::optional<TGpsFix>& fix)
{
    state_.status = status;
    state_.fix = fix;
    if (quiet_ != nullptr)
        quiet_->stop();
    Publish();
}

void TGpsdClient::Tell()
{
    if (quiet_ != nullptr && quiet_->isActive())
        return; // told at the end of the quiet time
    if (!Publish())
        return;
    StartSingleShot(quiet_, this, kQuietMilliseconds, &TGpsdClient::Tell);
}

bool TGpsdClient::Publish()
{
    const bool fixChanged = state_.fix != told_.fix;
    const bool changed = fixChanged || state_.status != told_.status || state_.address != told_.address;
    told_ = state_;
    if (fixChanged)
        emit FixChanged();
    if (changed)
        emit StateChanged();
    return changed;
}

void TGpsdClient::ForgetReports()
{
    if (slicePause_ != nullptr)
        slicePause_->stop();
    reader_ = TGpsdReader();
    unfinished_.clear();
}

void TGpsdClient::ReadLines()
{
    if (link_->State() != TServerLink::TState::Connected || (slicePause_ != nullptr && slicePause_->isActive()))
        return;
    // One slice, by read(): a read that empties Qt's bounded buffer is what lets the
    // socket take more from the kernel.
    const QByteArray slice = link_->Read(kSliceBytes);
    unfinished_ += slice;
    qsizetype start = 0;
    for (qsizetype end = unfinished_.indexOf('\n'); end >= 0; end = unfinished_.indexOf('\n', start)) {
        reader_.Take(unfinished_.mid(start, end + 1 - start), SystemClockMilliseconds(), MonotonicMilliseconds());
        start = end + 1;
    }
    unfinished_.remove(0, start);
    // A line longer than any report gpsd writes: not gpsd. Dropped.
    if (unfinished_.size() > kMaximumLineBytes)
        unfinished_.clear();
    state_.status = reader_.Status();
    state_.fix = reader_.Fix();
    Tell();
    // More than a receiver sends: the rest after a pause, in which the event loop
    // does whatever else it has to do.
    if (slice.size() == kSliceBytes || link_->BytesAvailable() > 0) {
        StartSingleShot(slicePause_, this, kSlicePauseMilliseconds, &TGpsdClient::ReadLines);
    }
}

TGpsdState AskGpsdOnce(const TGpsdAddress& address, int timeoutMs)
{
    // A negative time is none at all, never a deadline that does not pass.
    const QDeadlineTimer deadline(std::max(0, timeoutMs));
    const auto left = [&] { return static_cast<int>(deadline.remainingTime()); };
    TGpsdState state;
    state.address = GpsdAddressText(address);
    state.status = TGpsdState::TStatus::NoAnswer;
    QTcpSocket socket;
    if (const std::optional<TServerLoss> loss = ConnectBefore(socket, address.host, address.port, deadline)) {
        if (*loss == TServerLoss::HostUnknown)
            state.status = TGpsdState::TStatus::HostUnknown;
        return state;
    }
    socket.write(kWatch);
    socket.waitForBytesWritten(left());
    // Until a receiver that sees the sky gives its fix: the first fix of a watch may
    // come before the SKY report that vouches for it.
    TGpsdReader reader;
    while (left() > 0 && reader.Status() != TGpsdState::TStatus::Fix) {
        if (!socket.canReadLine() && !socket.waitForReadyRead(left()))
            break;
        while (socket.canReadLine() && reader.Status() != TGpsdState::TStatus::Fix)
            reader.Take(socket.readLine(kMaximumLineBytes), SystemClockMilliseconds(), MonotonicMilliseconds());
        if (socket.bytesAvailable() > kMaximumLineBytes)
            break;
    }
    state.status = reader.Status();
    state.fix = reader.Fix();
    return state;
}
