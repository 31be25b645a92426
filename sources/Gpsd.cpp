#include "Gpsd.h"

#include "ClockVerdict.h"
#include "KernelClock.h"

#include <QDateTime>
#include <QElapsedTimer>
#include <QHostAddress>
#include <QJsonDocument>
#include <QJsonObject>
#include <QNetworkProxy>
#include <QTcpSocket>
#include <QTimer>

#include <cmath>

namespace {

const QByteArray kWatch = QByteArrayLiteral("?WATCH={\"enable\":true,\"json\":true}\n");
constexpr int kMaximumLineBytes = 65536; // gpsd's longest reports are a few kB

std::optional<double> Finite(const QJsonValue& value)
{
    if (!value.isDouble() || !std::isfinite(value.toDouble()))
        return std::nullopt;
    return value.toDouble();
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
    for (unsigned char c : host)
        if (c <= ' ' || c == 0x7f)
            return std::nullopt;
    return TGpsdAddress{QString::fromStdString(host), static_cast<quint16>(value)};
}

bool GpsdTurnedOff(const std::string& text)
{
    return text == "aucun" || text == "none";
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
        if (report.latitudeDegrees && std::fabs(*report.latitudeDegrees) > 90)
            report.latitudeDegrees.reset();
        if (report.longitudeDegrees && std::fabs(*report.longitudeDegrees) > 180)
            report.longitudeDegrees.reset();
        return report;
    }
    if (kind == QStringLiteral("TOFF")) {
        const auto realSec = Finite(object.value(QStringLiteral("real_sec")));
        const auto realNsec = Finite(object.value(QStringLiteral("real_nsec")));
        const auto clockSec = Finite(object.value(QStringLiteral("clock_sec")));
        const auto clockNsec = Finite(object.value(QStringLiteral("clock_nsec")));
        if (!realSec || !realNsec || !clockSec || !clockNsec)
            return report;
        report.kind = TGpsdReport::TKind::TimeOffset;
        report.gpsAheadSeconds = (*realSec - *clockSec) + (*realNsec - *clockNsec) / 1e9;
    }
    return report;
}

TGpsdClient::TGpsdClient(QObject* parent)
    : QObject(parent)
{ }

void TGpsdClient::SetAddress(std::optional<TGpsdAddress> address)
{
    if (address == address_ && (socket_ != nullptr || !address))
        return;
    address_ = std::move(address);
    if (retry_ != nullptr)
        retry_->stop();
    if (socket_ != nullptr) {
        socket_->disconnect(this);
        socket_->abort();
        socket_->deleteLater();
        socket_ = nullptr;
    }
    if (fix_) {
        fix_.reset();
        emit FixChanged();
    }
    timeOffset_.reset();
    if (address_)
        Connect();
}

void TGpsdClient::Connect()
{
    if (!address_)
        return;
    socket_ = new QTcpSocket(this);
    // gpsd is the observer's own, on their machine or network: never through a
    // proxy, and Qt's proxy lookup (environment, system settings) is not woken.
    socket_->setProxy(QNetworkProxy::NoProxy);
    connect(socket_, &QTcpSocket::connected, this, [this] { socket_->write(kWatch); });
    connect(socket_, &QTcpSocket::readyRead, this, &TGpsdClient::ReadLines);
    connect(socket_, &QTcpSocket::disconnected, this, &TGpsdClient::Lost);
    connect(socket_, &QTcpSocket::errorOccurred, this, &TGpsdClient::Lost);
    // Asynchronous: the connection runs in the event loop. The loopback by its
    // address: a name would start Qt's lookup thread in the idle window for nothing.
    if (address_->host == QStringLiteral("localhost"))
        socket_->connectToHost(QHostAddress(QHostAddress::LocalHost), address_->port);
    else
        socket_->connectToHost(address_->host, address_->port);
}

void TGpsdClient::Lost()
{
    if (socket_ == nullptr)
        return;
    socket_->disconnect(this);
    socket_->abort();
    socket_->deleteLater();
    socket_ = nullptr;
    timeOffset_.reset();
    if (fix_) {
        fix_.reset();
        emit FixChanged();
    }
    if (retry_ == nullptr) {
        retry_ = new QTimer(this);
        retry_->setSingleShot(true);
        retry_->setInterval(kRetryMilliseconds);
        connect(retry_, &QTimer::timeout, this, &TGpsdClient::Connect);
    }
    retry_->start();
}

void TGpsdClient::ReadLines()
{
    while (socket_ != nullptr && socket_->canReadLine()) {
        const QByteArray line = socket_->readLine(kMaximumLineBytes);
        const TGpsdReport report = ParseGpsdLine(line, SystemClockMilliseconds());
        switch (report.kind) {
        case TGpsdReport::TKind::Fix: {
            TGpsFix fix;
            fix.gpsAheadSeconds = timeOffset_ ? *timeOffset_ : report.gpsAheadSeconds;
            fix.latitudeDegrees = report.latitudeDegrees;
            fix.longitudeDegrees = report.longitudeDegrees;
            fix_ = fix;
            emit FixChanged();
            break;
        }
        case TGpsdReport::TKind::TimeOffset:
            timeOffset_ = report.gpsAheadSeconds;
            break;
        case TGpsdReport::TKind::NoFix:
            if (fix_) {
                fix_.reset();
                emit FixChanged();
            }
            break;
        case TGpsdReport::TKind::Other:
            break;
        }
    }
    // A line longer than any report gpsd writes: not gpsd. Drop what is buffered.
    if (socket_ != nullptr && socket_->bytesAvailable() > kMaximumLineBytes)
        socket_->readAll();
}

std::optional<TGpsFix> AskGpsdOnce(const TGpsdAddress& address, int timeoutMs)
{
    QElapsedTimer elapsed;
    elapsed.start();
    const auto left = [&] { return std::max<qint64>(0, timeoutMs - elapsed.elapsed()); };
    QTcpSocket socket;
    socket.setProxy(QNetworkProxy::NoProxy);
    socket.connectToHost(address.host, address.port);
    if (!socket.waitForConnected(static_cast<int>(left())))
        return std::nullopt;
    socket.write(kWatch);
    socket.waitForBytesWritten(static_cast<int>(left()));
    std::optional<double> timeOffset;
    while (left() > 0) {
        if (!socket.canReadLine() && !socket.waitForReadyRead(static_cast<int>(left())))
            return std::nullopt;
        while (socket.canReadLine()) {
            const TGpsdReport report = ParseGpsdLine(socket.readLine(kMaximumLineBytes), SystemClockMilliseconds());
            if (report.kind == TGpsdReport::TKind::TimeOffset)
                timeOffset = report.gpsAheadSeconds;
            if (report.kind == TGpsdReport::TKind::Fix)
                return TGpsFix{timeOffset ? *timeOffset : report.gpsAheadSeconds, report.latitudeDegrees,
                               report.longitudeDegrees};
        }
        if (socket.bytesAvailable() > kMaximumLineBytes)
            return std::nullopt;
    }
    return std::nullopt;
}

TClockJudgement JudgeSystemClock(const std::optional<TGpsdAddress>& gpsd, int timeoutMs, std::optional<TGpsFix>* fix)
{
    TClockWitnesses witnesses;
    witnesses.kernel = ReadKernelClock();
    if (gpsd) {
        witnesses.gpsdAddress = GpsdAddressText(*gpsd);
        const std::optional<TGpsFix> answer = AskGpsdOnce(*gpsd, timeoutMs);
        if (answer)
            witnesses.gpsAheadSeconds = answer->gpsAheadSeconds;
        if (fix != nullptr)
            *fix = answer;
    }
    witnesses.systemSeconds = SystemClockMilliseconds() / 1000;
    witnesses.sourcesDateSeconds = SourcesDateSeconds();
    return JudgeClock(witnesses);
}
