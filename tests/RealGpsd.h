#pragma once

// A real gpsd (Debian's, scripts/install-deps) run by the test as any user on a
// free loopback port, reading a pseudo-terminal the test writes NMEA into instead of
// a serial receiver: the whole path from a receiver's sentences to the clock.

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

// NMEA as a receiver writes it, the fix stamped `aheadSeconds` from the system clock
// at the moment it is sent: RMC (date, time, place) and GGA (a 3-D fix), at 48° 51′ N,
// 2° 21′ E.
inline QByteArray NmeaFix(double aheadSeconds)
{
    const QDateTime t = QDateTime::currentDateTimeUtc().addMSecs(static_cast<qint64>(aheadSeconds * 1000));
    const QString hms = t.toString(QStringLiteral("HHmmss.zzz")).chopped(1); // hundredths of a second
    const QStringList bodies = {QStringLiteral("GPRMC,%1,A,4851.000,N,00221.000,E,0.0,0.0,%2,,,A")
                                    .arg(hms, t.toString(QStringLiteral("ddMMyy"))),
                                QStringLiteral("GPGGA,%1,4851.000,N,00221.000,E,1,08,1.0,35.0,M,47.0,M,,").arg(hms)};
    QByteArray out;
    for (const QString& body : bodies) {
        int sum = 0;
        for (const char c : body.toLatin1())
            sum ^= static_cast<unsigned char>(c);
        out += "$" + body.toLatin1() + "*" + QByteArray::number(sum, 16).toUpper().rightJustified(2, '0') + "\r\n";
    }
    return out;
}

// Under qemu-user (a cross build's suite) the pseudo-terminal that feeds gpsd and the
// kernel's clock state (adjtimex) pass through the emulator, which carries neither as
// the kernel does: the real gpsd and the kernel's verdict are checked by the native
// suite, and skipped there. The test runner of a cross build names its emulator
// (QUORVEL_EMULATOR).
inline bool UnderUserModeEmulator()
{
    const char* emulator = std::getenv("QUORVEL_EMULATOR");
    return emulator != nullptr && *emulator != '\0';
}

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

    // One fix into the receiver's line, stamped `aheadSeconds` from now.
    void Send(double aheadSeconds)
    {
        const QByteArray sentences = NmeaFix(aheadSeconds);
        [[maybe_unused]] const ssize_t written = ::write(master_, sentences.constData(), sentences.size());
    }

private:
    QString program_;
    int master_ = -1;
    quint16 port_ = 0;
    QProcess process_;
    bool listening_ = false;
};
