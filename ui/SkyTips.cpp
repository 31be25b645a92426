#include "SkyTips.h"

#include "Look.h"
#include "ObserverSky.h"
#include "Placement.h"
#include "Reticle.h"
#include "SkyOfDate.h"
#include "SkyTexts.h"

#include <QApplication>
#include <QEvent>
#include <QHelpEvent>
#include <QLabel>
#include <QPainter>
#include <QScreen>
#include <QTimer>
#include <QVBoxLayout>

#include <algorithm>
#include <exception>
#include <optional>

namespace {

constexpr int kRefreshMilliseconds = 100; // the window's own tick
constexpr int kMargin = 4;                // around the tip's contents, pixels
const QPoint kOffsetFromPointer(2, 16);   // where Qt's own tooltips open

} // namespace

TSkyTip::TSkyTip(TSkyTipKind kind, QWidget* owner)
    : QWidget(owner, Qt::ToolTip | Qt::FramelessWindowHint | Qt::WindowTransparentForInput)
    , kind_(kind)
{
    // The window's style sheet reaches the tips as it reaches the window's controls
    // (its font, its text and background colours); the palette the reticle draws
    // with follows the window's look through FollowLook.
    setAttribute(Qt::WA_ShowWithoutActivating);
    setBackgroundRole(QPalette::ToolTipBase);
    setForegroundRole(QPalette::ToolTipText);
    setAutoFillBackground(true);

    auto* layout = new QVBoxLayout(this);
    layout->setContentsMargins(kMargin, kMargin, kMargin, kMargin);
    layout->setSizeConstraint(QLayout::SetFixedSize);
    Text = new QLabel(this);
    Text->setObjectName(QStringLiteral("Text"));
    Text->setForegroundRole(QPalette::ToolTipText);
    Text->setTextFormat(Qt::PlainText);
    // The clock's note (where the time comes from) is one long sentence: wrapped, as
    // Qt wraps its own tips, within about eighty characters and the screen's width.
    Text->setWordWrap(true);
    layout->addWidget(Text);
    if (kind_ == TSkyTipKind::PoleStar) {
        setObjectName(QStringLiteral("PoleStarTip"));
        Reticle = new TReticle(this);
        layout->addWidget(Reticle, 0, Qt::AlignHCenter);
        // The scope shows the sky upside down, and the reticle with it.
        Legend = new QLabel(this); // the dial's legend, from the sky's picture
        Legend->setObjectName(QStringLiteral("Legend"));
        Legend->setForegroundRole(QPalette::ToolTipText);
        layout->addWidget(Legend);
    } else {
        setObjectName(QStringLiteral("SiderealTimeTip"));
    }
}

void TSkyTip::paintEvent(QPaintEvent* event)
{
    QWidget::paintEvent(event);
    if (!IsNight(this))
        return;
    QPainter painter(this);
    const QColor ink = palette().color(foregroundRole());
    const QRect edge = rect();
    painter.fillRect(QRect(edge.topLeft(), QSize(edge.width(), 1)), ink);
    painter.fillRect(QRect(edge.bottomLeft(), QSize(edge.width(), 1)), ink);
    painter.fillRect(QRect(edge.topLeft(), QSize(1, edge.height())), ink);
    painter.fillRect(QRect(edge.topRight(), QSize(1, edge.height())), ink);
}

void TSkyTip::ShowSky(const TSkyTipInputs& inputs)
{
    TSkyRequest request;
    request.decimalSeparator = inputs.decimalSeparator;
    if (kind_ == TSkyTipKind::SiderealTime)
        request.sidereal = true;
    else
        request.poleStar = true;
    if (const std::optional<THourMinuteSecond>& shown = inputs.displayedHourAngle)
        request.displayedHourAngleHours = shown->hour + shown->minute / 60.0 + shown->second / 3600.0;
    try {
        const TObserverSky sky = ObserverSkyOf(inputs.reading, inputs.observer, inputs.place, request);
        std::string text = JoinedLines(sky.lines);
        if (kind_ == TSkyTipKind::SiderealTime && !inputs.clockNote.empty())
            text += '\n' + inputs.clockNote;
        Text->setText(QString::fromStdString(text));
        if (kind_ == TSkyTipKind::PoleStar) {
            Reticle->SetPicture(*sky.dial);
            Legend->setText(QString::fromStdString(sky.dial->legend));
        }
    } catch (const std::exception& error) {
        // Only a clock set far outside the calendar gets here; the tip says so.
        Text->setText(QString::fromUtf8(error.what()));
    }
}

TSkyTips::TSkyTips(QWidget* window, std::function<TSkyTipInputs()> inputs)
    : QObject(window)
    , window_(window)
    , inputs_(std::move(inputs))
{
    // The clock stays above the programs the observer works in: its tips show while
    // one of those is active too.
    window_->setAttribute(Qt::WA_AlwaysShowToolTips);
    refresh_ = new QTimer(this);
    refresh_->setInterval(kRefreshMilliseconds);
    connect(refresh_, &QTimer::timeout, this, [this] { Refresh(false); });
}

TSkyTips::~TSkyTips() = default;

void TSkyTips::Watch(QWidget* widget, TSkyTipKind kind)
{
    widget->setProperty("skyTipKind", static_cast<int>(kind));
    widget->installEventFilter(this);
}

TSkyTip* TSkyTips::Tip(TSkyTipKind kind) const
{
    return kind == TSkyTipKind::SiderealTime ? siderealTip_.data() : poleStarTip_.data();
}

bool TSkyTips::eventFilter(QObject* watched, QEvent* event)
{
    auto* widget = qobject_cast<QWidget*>(watched);
    if (!widget)
        return false;
    if (widget->property("textTip").toBool()) {
        if (event->type() != QEvent::ToolTip)
            return false;
        // Qt shows the tip where it opens its own; it is then moved clear. A widget
        // without a tip leaves the event to its parent, as Qt would.
        if (!static_cast<QObject*>(widget)->event(event))
            return false;
        PlaceTextTip(static_cast<QHelpEvent*>(event)->globalPos());
        return true;
    }
    const auto kind = static_cast<TSkyTipKind>(widget->property("skyTipKind").toInt());
    switch (event->type()) {
    case QEvent::ToolTip:
        Show(kind, static_cast<QHelpEvent*>(event)->globalPos());
        return true;
    case QEvent::Leave: {
        // Leaving a watched label for the watched group box around it is not leaving.
        for (QWidget* outer = widget->parentWidget(); outer; outer = outer->parentWidget())
            if (outer->property("skyTipKind").isValid() && outer->underMouse())
                return false;
        Hide();
        return false;
    }
    case QEvent::MouseButtonPress:
    case QEvent::Wheel:
    case QEvent::Hide:
        Hide();
        return false;
    default:
        return false;
    }
}

void TSkyTips::Show(TSkyTipKind kind, const QPoint& globalPosition)
{
    QPointer<TSkyTip>& tip = kind == TSkyTipKind::SiderealTime ? siderealTip_ : poleStarTip_;
    if (!tip) {
        tip = new TSkyTip(kind, window_); // built on first use: nothing of it exists before
        FollowLook(tip, window_);
    }
    if (shown_ && shown_ != tip)
        Hide();
    const bool wasShown = shown_ == tip;
    shown_ = tip;
    if (const QScreen* screen = window_->screen())
        tip->Text->setMaximumWidth(screen->availableGeometry().width() - 2 * kMargin);
    if (!wasShown)
        Refresh(true);

    tip->move(TipPlace(tip->sizeHint(), globalPosition));
    tip->show();
    refresh_->start();
}

QPoint TSkyTips::TipPlace(const QSize& size, const QPoint& globalPosition) const
{
    // Below and right of the pointer, kept on the screen, clear of the displays.
    const QScreen* screen = window_->screen();
    if (!screen)
        return globalPosition + kOffsetFromPointer;
    QList<QRect> displays;
    for (const QPointer<QWidget>& widget : keepClear_)
        if (widget && widget->isVisible())
            displays << QRect(widget->mapToGlobal(QPoint(0, 0)), widget->size());
    return PlaceTip(size, globalPosition, screen->availableGeometry(), displays);
}

void TSkyTips::KeepClear(std::initializer_list<QWidget*> widgets)
{
    for (QWidget* widget : widgets)
        keepClear_ << widget;
}

void TSkyTips::WatchTextTip(QWidget* widget)
{
    widget->setProperty("textTip", true);
    widget->installEventFilter(this);
}

void TSkyTips::PlaceTextTip(const QPoint& globalPosition) const
{
    const QScreen* screen = window_->screen();
    for (QWidget* tip : QApplication::topLevelWidgets()) {
        if (!tip->inherits("QTipLabel") || !tip->isVisible())
            continue;
        // Qt wraps a tip only when it is wider than the whole screen, and then at
        // eighty characters, which a small screen at 200 % is narrower than: wrapped
        // to the screen's width instead of cut at its edge.
        auto* label = qobject_cast<QLabel*>(tip);
        const int frame = tip->frameGeometry().width() - tip->width();
        if (screen && label && tip->frameGeometry().width() > screen->availableGeometry().width()) {
            const int width = screen->availableGeometry().width() - frame;
            label->setWordWrap(true);
            label->resize(width, label->heightForWidth(width));
        }
        tip->move(TipPlace(tip->frameGeometry().size(), globalPosition));
    }
}

void TSkyTips::Hide()
{
    refresh_->stop();
    if (shown_)
        shown_->hide();
    shown_ = nullptr;
}

void TSkyTips::Refresh(bool always)
{
    if (!shown_)
        return;
    TSkyTipInputs inputs = inputs_();
    if (!always && inputs == last_)
        return;
    shown_->ShowSky(inputs);
    last_ = std::move(inputs);
}
