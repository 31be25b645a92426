#pragma once

// A real gpsd (Debian's, scripts/install-deps) run by the test as any user on a
// free loopback port, reading a pseudo-terminal the test writes NMEA into instead of
// a serial receiver: the whole path from a receiver's sentences to the clock.

#include "TestPace.h"

#include <QDateTime>
#include <QElapsedTimer>
#include <QHostAddress>
#include <QProcess>
#include <QStandardPaths>
#include <QStringList>
#include <QTcpServer>
#include <QTcpSocket>
#include <QThread>

#include <cstdlib>
#include <fcntl.h>
#include <unistd.h>

// What a receiver sends each second.
enum class TReceiver {
    // One that sees the sky: RMC (date, time, place), GGA (a 3-D fix), GSA (the eight
    // satellites it uses) and GSV (the eight it hears, with their signal): gpsd
    // reports a SKY with them.
    SeesTheSky,
    // A virtual GPS that stamps the computer's clock on a fixed place: GGA, an empty
    // GSA, RMC, and no GSV: gpsd gives its fix and no SKY.
    WithoutSatellites,
};

inline QByteArray NmeaSentence(const QString& body)
{
    int sum = 0;
    for (const char c : body.toLatin1())
        sum ^= static_cast<unsigned char>(c);
    return "$" + body.toLatin1() + "*" + QByteArray::number(sum, 16).toUpper().rightJustified(2, '0') + "\r\n";
}

// NMEA as a receiver writes it, the fix stamped `aheadSeconds` from the system clock
// at the moment it is sent, at 48° 51′ N, 2° 21′ E. `rmcDate` (DDMMYY) replaces the
// RMC's date when given: "171299" is a receiver with the week-number rollover fault.
inline QByteArray NmeaFix(double aheadSeconds, TReceiver receiver = TReceiver::SeesTheSky,
                          const QString& rmcDate = QString())
{
    const QDateTime t = QDateTime::currentDateTimeUtc().addMSecs(static_cast<qint64>(aheadSeconds * 1000));
    const QString hms = t.toString(QStringLiteral("HHmmss.zzz")).chopped(1); // hundredths of a second
    const QString date = rmcDate.isEmpty() ? t.toString(QStringLiteral("ddMMyy")) : rmcDate;
    const QByteArray rmc =
        NmeaSentence(QStringLiteral("GPRMC,%1,A,4851.000,N,00221.000,E,0.0,0.0,%2,,,A").arg(hms, date));
    const QByteArray gga =
        NmeaSentence(QStringLiteral("GPGGA,%1,4851.000,N,00221.000,E,1,08,1.0,35.0,M,47.0,M,,").arg(hms));
    if (receiver == TReceiver::WithoutSatellites)
        return gga + NmeaSentence(QStringLiteral("GPGSA,A,1,,,,,,,,,,,,,,,")) + rmc;
    // PRN, elevation, azimuth, signal (dB-Hz) of each satellite heard.
    return rmc + gga + NmeaSentence(QStringLiteral("GPGSA,A,3,01,02,12,14,15,17,22,24,,,,,1.8,1.0,1.5"))
           + NmeaSentence(QStringLiteral("GPGSV,2,1,08,01,40,083,46,02,17,308,41,12,07,344,39,14,22,228,45"))
           + NmeaSentence(QStringLiteral("GPGSV,2,2,08,15,50,120,44,17,33,190,42,22,60,010,47,24,12,270,38"));
}

// Under qemu-user (a cross build's suite, UnderUserModeEmulator) the pseudo-terminal
// that feeds gpsd and the kernel's clock state (adjtimex) pass through the emulator,
// which carries neither as the kernel does: the real gpsd and the kernel's verdict are
// checked by the native suite, and skipped there.

class RealGpsd {
public:
    RealGpsd()
    {
        program_ = QStandardPaths::findExecutable(QStringLiteral("gpsd"),
                                                  {QStringLiteral("/usr/sbin"), QStringLiteral("/sbin")});
        if (program_.isEmpty())
            return;
        master_ = ::posix_openpt(O_RDWR | O_NOCTTY);
        if (master_ < 0 || ::grantpt(master_) != 0 || ::unlockpt(master_) != 0)
            return;
        const QString terminal = QString::fromLocal8Bit(::ptsname(master_));
        {
            QTcpServer probe;
            if (!probe.listen(QHostAddress::LocalHost))
                return;
            port_ = probe.serverPort();
        }
        process_.setProcessChannelMode(QProcess::MergedChannels);
        process_.start(program_, {"-N", "-n", "-b", "-S", QString::number(port_), terminal});
        if (!process_.waitForStarted())
            return;
        QElapsedTimer waited;
        waited.start();
        while (waited.elapsed() < 10000) {
            QTcpSocket socket;
            socket.connectToHost(QHostAddress::LocalHost, port_);
            if (socket.waitForConnected(200)) {
                listening_ = true;
                break;
            }
            QThread::msleep(100);
        }
    }

    ~RealGpsd()
    {
        if (process_.state() != QProcess::NotRunning) {
            process_.kill();
            process_.waitForFinished();
        }
        if (master_ >= 0)
            ::close(master_);
    }

    RealGpsd(const RealGpsd&) = delete;
    RealGpsd& operator=(const RealGpsd&) = delete;

    bool Installed() const { return !program_.isEmpty(); }
    bool Listening() const { return listening_; }
    quint16 Port() const { return port_; }
    // What gpsd said, for a failure's message.
    QByteArray Said() { return process_.readAll(); }

    // One second of the receiver's sentences, the fix stamped `aheadSeconds` from now
    // (NmeaFix).
    void Send(double aheadSeconds, TReceiver receiver = TReceiver::SeesTheSky, const QString& rmcDate = QString())
    {
        const QByteArray sentences = NmeaFix(aheadSeconds, receiver, rmcDate);
        [[maybe_unused]] const ssize_t written = ::write(master_, sentences.constData(), sentences.size());
    }

private:
    QString program_;
    int master_ = -1;
    quint16 port_ = 0;
    QProcess process_;
    bool listening_ = false;
};
