#include "ErrorReport.h"

#include "ErrorReportText.h"
#include "Look.h"

#include <QCoreApplication>
#include <QEvent>
#include <QFileInfo>
#include <QLabel>
#include <QMessageBox>
#include <QStyle>

namespace {

// The message box with the stop sign of its window's look. Qt puts the style's sign
// back whenever the box's style changes (a new sheet on the window does that), so the
// night sign is set again after it. The box stays a critical one throughout (its
// sound, what it tells accessibility): only the picture changes.
class TErrorReportBox : public QMessageBox {
public:
    TErrorReportBox(const QString& title, const QString& text, QWidget* parent)
        : QMessageBox(QMessageBox::Critical, title, text, QMessageBox::Ok, parent)
    {
        ShowNightSign();
    }

protected:
    void changeEvent(QEvent* event) override
    {
        QMessageBox::changeEvent(event);
        if (event->type() == QEvent::StyleChange)
            ShowNightSign();
    }

private:
    void ShowNightSign()
    {
        if (!IsNight(this))
            return;
        auto* sign = findChild<QLabel*>(QStringLiteral("qt_msgboxex_icon_label"));
        if (!sign)
            return;
        const int size = style()->pixelMetric(QStyle::PM_MessageBoxIconSize, nullptr, this);
        sign->setPixmap(NightStopIcon(size, devicePixelRatio()));
    }
};

} // namespace

QString ApplicationTitle(const QString& executablePath)
{
    QString name = QFileInfo(executablePath).fileName();
    const qsizetype dot = name.indexOf(u'.');
    if (dot >= 0)
        name.truncate(dot);
    return name.left(1) + name.mid(1).toLower();
}

std::unique_ptr<QMessageBox> MakeErrorReport(QWidget* parent, const QString& message)
{
    auto box =
        std::make_unique<TErrorReportBox>(ApplicationTitle(QCoreApplication::applicationFilePath()),
                                          QString::fromStdString(ErrorReportText(message.toStdString())), parent);
    box->setObjectName(QStringLiteral("ErrorReport"));
    // The text can hold a line of the settings file: never interpret it as markup.
    box->setTextFormat(Qt::PlainText);
    return box;
}

void ShowErrorReport(QWidget* parent, const QString& message)
{
    MakeErrorReport(parent, message)->exec();
}
