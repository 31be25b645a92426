#pragma once

// What the window's tests share: the application they run in, waiting while its
// events go on, reading the pixels of a grab, and the settings file beside the
// window, read and written as bytes.

#include "Unit1.h"

#include <QApplication>
#include <QElapsedTimer>
#include <QImage>
#include <QLocale>
#include <QRect>
#include <QTemporaryDir>
#include <QThread>
#include <QWidget>

#include <gtest/gtest.h>

#include <cerrno> // program_invocation_short_name
#include <fstream>
#include <functional>
#include <memory>
#include <sstream>
#include <string>

// The test binary's application, made on the first call under the binary's own name,
// with the French locale the window's texts are written in (the decimal comma of the
// Julian day).
inline void StartWindowApplication()
{
    static int argc = 1;
    static char* argv[] = {program_invocation_short_name, nullptr};
    if (!QApplication::instance())
        new QApplication(argc, argv);
    QLocale::setDefault(QLocale(QStringLiteral("fr_FR")));
}

// Waits until `done` holds or `milliseconds` have passed, and says whether it holds.
// With an application its events go on meanwhile (the window ticks, repaints, opens
// its boxes); without one, as in the tests that watch the program from outside, the
// test sleeps between looks.
inline bool WaitUntil(const std::function<bool()>& done, int milliseconds = 5000)
{
    QElapsedTimer timer;
    timer.start();
    while (!done() && timer.elapsed() < milliseconds) {
        if (QCoreApplication::instance())
            QCoreApplication::processEvents(QEventLoop::AllEvents, 20);
        else
            QThread::msleep(10);
    }
    return done();
}

// What `widget` shows, once the pending events are through, in 32-bit RGB.
inline QImage Grab(QWidget* widget)
{
    QCoreApplication::processEvents();
    return widget->grab().toImage().convertToFormat(QImage::Format_RGB32);
}

// The device pixels of a grab that cover `area`, in the grabbed widget's coordinates:
// on a scaled desktop a grab holds more pixels than the widget measures.
inline QRect DevicePixels(const QImage& image, const QRect& area)
{
    const qreal ratio = image.devicePixelRatio();
    return QRectF(QPointF(area.topLeft()) * ratio, QSizeF(area.size()) * ratio).toAlignedRect() & image.rect();
}

// Pixels of `widget`'s area in a grab of the whole window `form`.
inline QImage PixelsOf(const QImage& window, const QWidget* form, const QWidget* widget)
{
    QImage pixels = window.copy(DevicePixels(window, QRect(widget->mapTo(form, QPoint(0, 0)), widget->size())));
    pixels.setDevicePixelRatio(window.devicePixelRatio());
    return pixels;
}

// The bytes of a file, or "(no file)" when there is none to read: a test that
// expects a file cannot mistake a missing one for an empty one.
inline std::string FileBytes(const std::string& path)
{
    std::ifstream in(path, std::ios::binary);
    if (!in)
        return "(no file)";
    std::ostringstream text;
    text << in.rdbuf();
    return text.str();
}

// Writes `bytes` as the whole of the file at `path`, as an observer's editor would.
inline void WriteFileBytes(const std::string& path, const std::string& bytes)
{
    std::ofstream out(path, std::ios::binary | std::ios::trunc);
    out << bytes;
    ASSERT_TRUE(out.flush().good()) << "cannot write " << path;
}

// A test of the window in this process: the application, a temporary folder of the
// test's own, and the window's settings file in it.
class WindowFixture : public ::testing::Test {
protected:
    static void SetUpTestSuite() { StartWindowApplication(); }

    void SetUp() override { ASSERT_TRUE(dir_.isValid()); }

    QString SettingsFile() const { return dir_.filePath(QStringLiteral("config_quorvel.txt")); }
    void WriteSettings(const std::string& bytes) const { WriteFileBytes(SettingsFile().toStdString(), bytes); }
    std::string ReadSettings() const { return FileBytes(SettingsFile().toStdString()); }

    // A window that keeps its choices in the test's settings file.
    std::unique_ptr<TForm1> MakeForm() const { return std::make_unique<TForm1>(SettingsFile()); }

    QTemporaryDir dir_;
};
