#pragma once

// The report of an error that leaves one of the window's handlers: a modal box with
// the stop icon, the application's title as caption and the error's message as
// plain text, after which the program carries on.

#include <QString>

#include <exception>
#include <memory>

class QMessageBox;
class QWidget;

// Executable's file name without folder and without anything from its first dot on,
// every character after the first in lower case ("/opt/Quorvel.bin" -> "Quorvel").
QString ApplicationTitle(const QString& executablePath);

// The box, parented to `parent` so that it stays above it, not yet shown. It takes
// the look of `parent`'s window: by night its stop sign is our own red one, the
// style's being a coloured picture, and it follows the window when the look changes
// while it is open.
std::unique_ptr<QMessageBox> MakeErrorReport(QWidget* parent, const QString& message);

// Shows that box and returns when it is closed.
void ShowErrorReport(QWidget* parent, const QString& message);

// Runs a handler; an exception that leaves it is reported and goes no further, so
// that none ever crosses Qt's event loop.
template <class Handler>
void RunReportingErrors(QWidget* parent, Handler&& handler)
{
    try {
        handler();
    } catch (const std::exception& e) {
        ShowErrorReport(parent, QString::fromUtf8(e.what()));
    } catch (...) {
        ShowErrorReport(parent, QStringLiteral("Exception inconnue"));
    }
}
