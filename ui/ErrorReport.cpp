#include "ErrorReport.h"

#include "ErrorReportText.h"
#include "Look.h"

#include <QAbstractButton>
#include <QCoreApplication>
#include <QDialogButtonBox>
#include <QEvent>
#include <QFileInfo>
#include <QLabel>
#include <QMessageBox>
#include <QStyle>

namespace {

// The message box in its window's look. Qt gives the box the style's stop sign, and
// its button the desktop's icon when the style asks for one, when the box is made,
// and the sign again whenever the box's style changes (a new sheet on the window does
// that), never the button's icon: both are set again after it. By night the sign is
// our own, the style's being a coloured picture, and the sheet asks for no icon on
// buttons. The box stays a critical one throughout (its sound, what it tells
// accessibility): only the pictures change.
class TErrorReportBox : public QMessageBox {
public:
    TErrorReportBox(const QString& title, const QString& text, QWidget* parent)
        : QMessageBox(QMessageBox::Critical, title, text, QMessageBox::Ok, parent)
    {
        ShowLook();
    }

protected:
    void changeEvent(QEvent* event) override
    {
        QMessageBox::changeEvent(event);
        if (event->type() == QEvent::StyleChange)
            ShowLook();
    }

private:
    void ShowLook()
    {
        if (auto* buttons = findChild<QDialogButtonBox*>(); buttons && button(QMessageBox::Ok)) {
            QStyle* style = buttons->style();
            const bool icons = style->styleHint(QStyle::SH_DialogButtonBox_ButtonsHaveIcons, nullptr, buttons);
            button(QMessageBox::Ok)
                ->setIcon(icons ? style->standardIcon(QStyle::SP_DialogOkButton, nullptr, buttons) : QIcon());
        }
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
