#include "Look.h"

#include <QApplication>
#include <QCursor>
#include <QEvent>
#include <QGuiApplication>
#include <QInputMethodEvent>
#include <QLineEdit>
#include <QPainter>
#include <QPainterPath>
#include <QProxyStyle>
#include <QVariant>
#include <QWidget>

#include <dlfcn.h>

#include <algorithm>
#include <cmath>
#include <cstdint>
#include <iterator>

namespace {

// The dynamic property of what MarkWrong marks, and the one that records a window's
// look.
constexpr char kWrongProperty[] = "wrong";
constexpr char kNightProperty[] = "nightVision";
// Whether an edit has been told to draw no caret of its own (TNightCaret).
constexpr char kQtCaretHiddenProperty[] = "qtCaretHidden";

// A red of the night look at the brightness step now.
QColor NightRed(int red)
{
    return QColor(NightShade(red), 0, 0);
}

int nightBrightness = kNightBrightnessSteps.front();

// Qt asks an edit for its caret width whenever the edit's style changes, which a new
// sheet on its window does: the look is recorded before the sheet is set.
class TWindowStyle : public QProxyStyle {
public:
    int pixelMetric(PixelMetric metric, const QStyleOption* option, const QWidget* widget) const override
    {
        if (metric == PM_TextCursorWidth && widget && IsNight(widget))
            return 0;
        return QProxyStyle::pixelMetric(metric, option, widget);
    }
};

// Lets an edit paint itself, then paints the night caret over it.
class TNightCaret : public QObject {
public:
    using QObject::QObject;

    bool eventFilter(QObject* watched, QEvent* event) override
    {
        // Events also reach the filter while the edit is being destroyed, when it is
        // no longer an edit: only a live edit is looked at.
        if (event->type() != QEvent::InputMethod && event->type() != QEvent::Paint)
            return false;
        auto* edit = qobject_cast<QLineEdit*>(watched);
        if (edit == nullptr)
            return false;
        if (event->type() == QEvent::InputMethod && !hiding_) {
            // An input method's own event sets the caret's visibility afresh.
            edit->setProperty(kQtCaretHiddenProperty, false);
            return false;
        }
        if (event->type() != QEvent::Paint)
            return false;
        const bool night = IsNight(edit);
        if (edit->property(kQtCaretHiddenProperty).toBool() != night)
            HideQtCaret(edit, night);
        if (!edit->hasFocus() || edit->isReadOnly() || !night)
            return false;
        static_cast<QObject*>(edit)->event(event);
        // The rectangle Qt repaints around its caret, whose left edge lies 5 pixels
        // before the caret's column; the caret spans the text line, one pixel short
        // of the rectangle's height.
        const QRect around = edit->inputMethodQuery(Qt::ImCursorRectangle).toRect();
        QPainter painter(edit);
        painter.fillRect(QRect(around.left() + 5, around.top(), 1, around.height() - 1),
                         edit->palette().color(QPalette::Text));
        return true;
    }

private:
    // Qt paints its caret by inverting the pixels under it, one device column wide
    // even at no width where the caret falls between pixels (a scaled desktop): white
    // on black. An input method hides the caret with an empty composition whose
    // cursor has no length, and shows it again with a length of one; by night the
    // edit is told so, and draws no caret of its own.
    void HideQtCaret(QLineEdit* edit, bool hide)
    {
        hiding_ = true;
        QInputMethodEvent caret(QString(), {{QInputMethodEvent::Cursor, 0, hide ? 0 : 1, QVariant()}});
        QCoreApplication::sendEvent(edit, &caret);
        hiding_ = false;
        edit->setProperty(kQtCaretHiddenProperty, hide);
    }

    bool hiding_ = false;
};

} // namespace

QString DayStyleSheet(const QStringList& fontFamilies, int pixelSize, int largePixelSize)
{
    // A sheet on the window stops a font set on it from reaching the controls: the
    // font is the sheet's.
    QStringList quoted;
    for (const QString& family : fontFamilies)
        quoted << u'"' + family + u'"';
    const QString fonts = QStringLiteral("QWidget { font-family: %1; font-size: %2px; }"
                                         "QLabel#Label6, QLabel#Label8 { font-size: %3px; }")
                              .arg(quoted.join(u", "))
                              .arg(pixelSize)
                              .arg(largePixelSize);

    // The caption's line is 13 pixels high at the window's 11-pixel font: a margin of
    // 6 puts the frame's top edge through its middle. The caption sits in that margin,
    // 8 pixels in from the left like the controls, on the window's own colour so that
    // the frame line does not run through its letters.
    return fonts
           + QStringLiteral(
               "QGroupBox { border: 1px solid palette(mid); border-radius: 0px; margin-top: 6px; padding: 0px; }"
               "QGroupBox::title { subcontrol-origin: margin; subcontrol-position: top left; left: 6px;"
               " padding: 0px 2px; background-color: palette(button); }"
               "QLabel#Label3, QLabel#Label6 { color: #0000ff; }"
               "QLabel#Label8 { color: #008000; }"
               // What MarkWrong marks: captions, and edits with their border.
               "QLabel[wrong=\"true\"] { color: #cc0000; }"
               "QGroupBox[wrong=\"true\"]::title { color: #cc0000; }"
               "QLineEdit[wrong=\"true\"] { color: #cc0000; border: 1px solid #cc0000; padding: 0px 1px; }");
}

QString NightStyleSheet(const QStringList& fontFamilies, int pixelSize, int largePixelSize)
{
    // Later rules of equal weight win: the night rules come after the day's and keep
    // its fonts and geometry (frame margins, caption places), changing only colours,
    // and the borders of the controls whose frames Fusion would draw with fixed white
    // and grey lines.
    const QString red = QStringLiteral("rgb(%1, 0, 0)").arg(NightShade(kNightRed));
    const QString bright = QStringLiteral("rgb(%1, 0, 0)").arg(NightShade(kNightBrightRed));
    const QString rules =
        QStringLiteral(
            // Everything: red on black, selections black on red.
            "QWidget { color: %1; background-color: black; selection-color: black; selection-background-color: %1; }"
            "QGroupBox { border-color: %1; }"
            "QGroupBox::title { background-color: black; }"
            "QLabel#Label3, QLabel#Label6, QLabel#Label8 { color: %2; }"
            "QLabel[wrong=\"true\"] { color: %2; text-decoration: underline; }"
            "QGroupBox[wrong=\"true\"]::title { color: %2; text-decoration: underline; }"
            // The edits and the selectors' own edits: a plain red frame; the caret is
            // painted in the text's colour.
            "QLineEdit { border: 1px solid %1; border-radius: 0px; padding: 0px 1px; background-color: black; }"
            "QComboBox QLineEdit { border: none; padding: 0px; }"
            "QLineEdit[wrong=\"true\"] { color: %2; border-color: %2; }"
            // The selectors: a red frame, a red arrow drawn as a border triangle.
            "QComboBox { border: 1px solid %1; border-radius: 0px; padding: 0px 1px; background-color: black; }"
            "QComboBox::drop-down { subcontrol-origin: padding; subcontrol-position: top right; width: 13px;"
            " border: none; border-left: 1px solid %1; background-color: black; }"
            "QComboBox::down-arrow { image: none; width: 0px; height: 0px; border-style: solid;"
            " border-width: 4px 3px 0px 3px; border-color: %1 black black black; }"
            // The selectors' lists, which open as windows of their own.
            "QComboBox QAbstractItemView { border: 1px solid %1; background-color: black; color: %1; outline: none;"
            " selection-color: black; selection-background-color: %1; }"
            "QScrollBar:vertical { border: none; border-left: 1px solid %1; background-color: black; width: 10px;"
            " margin: 0px; }"
            "QScrollBar::handle:vertical { background-color: %1; min-height: 12px; margin: 1px; }"
            "QScrollBar::add-line:vertical, QScrollBar::sub-line:vertical { height: 0px; border: none; }"
            "QScrollBar::add-page:vertical, QScrollBar::sub-page:vertical { background-color: black; }"
            // The radio buttons: a red ring, a red dot when checked.
            "QRadioButton { background-color: black; }"
            "QRadioButton::indicator { width: 9px; height: 9px; border: 1px solid %1; border-radius: 5px;"
            " background-color: black; }"
            "QRadioButton::indicator:checked { background-color: qradialgradient(cx: 0.5, cy: 0.5, radius: 0.5,"
            " fx: 0.5, fy: 0.5, stop: 0 %1, stop: 0.5 %1, stop: 0.6 black, stop: 1 black); }"
            // Tooltips, and the error box with its button.
            "QToolTip { color: %1; background-color: black; border: 1px solid %1; }"
            "QPushButton { color: %1; background-color: black; border: 1px solid %1; border-radius: 0px;"
            " padding: 3px 12px; min-width: 48px; }"
            "QPushButton:focus { border-color: %2; }"
            "QPushButton:pressed { color: black; background-color: %1; }"
            // The desktop's icons on dialog buttons are coloured pictures.
            "QDialogButtonBox { dialogbuttonbox-buttons-have-icons: 0; }")
            .arg(red, bright);
    return DayStyleSheet(fontFamilies, pixelSize, largePixelSize) + rules;
}

QPalette NightPalette()
{
    const QColor black(0, 0, 0);
    const QColor red = NightRed(kNightRed);
    const QColor bright = NightRed(kNightBrightRed);
    // Fusion derives its bevels from Light, Midlight, Dark and Shadow, and its frames
    // from Window and Button: all of them red or black keep every derived shade red.
    const QColor dim = NightRed(kNightRed / 2);
    const QColor faint = NightRed(kNightRed / 4);
    QPalette palette;
    for (const QPalette::ColorGroup group : {QPalette::Active, QPalette::Inactive, QPalette::Disabled}) {
        const QColor text = group == QPalette::Disabled ? dim : red;
        palette.setColor(group, QPalette::WindowText, text);
        palette.setColor(group, QPalette::Text, text);
        palette.setColor(group, QPalette::ButtonText, text);
        palette.setColor(group, QPalette::PlaceholderText, dim);
        palette.setColor(group, QPalette::Window, black);
        palette.setColor(group, QPalette::Base, black);
        palette.setColor(group, QPalette::AlternateBase, faint);
        palette.setColor(group, QPalette::Button, black);
        palette.setColor(group, QPalette::Light, dim);
        palette.setColor(group, QPalette::Midlight, faint);
        palette.setColor(group, QPalette::Mid, red);
        palette.setColor(group, QPalette::Dark, faint);
        palette.setColor(group, QPalette::Shadow, black);
        palette.setColor(group, QPalette::Highlight, red);
        palette.setColor(group, QPalette::HighlightedText, black);
        palette.setColor(group, QPalette::BrightText, bright);
        palette.setColor(group, QPalette::Link, bright);
        palette.setColor(group, QPalette::LinkVisited, red);
        palette.setColor(group, QPalette::ToolTipBase, black);
        palette.setColor(group, QPalette::ToolTipText, red);
    }
    return palette;
}

QPixmap NightStopIcon(int size, qreal devicePixelRatio)
{
    QPixmap pixmap(QSize(size, size) * devicePixelRatio);
    pixmap.setDevicePixelRatio(devicePixelRatio);
    pixmap.fill(Qt::transparent);
    QPainter painter(&pixmap);
    painter.setRenderHint(QPainter::Antialiasing);

    // A regular octagon with a flat top, its sides half a pixel inside the square:
    // corners every 45 degrees from 22.5, on the circle through them.
    constexpr double kPi = 3.14159265358979323846;
    const QPointF centre(size / 2.0, size / 2.0);
    const double cornerRadius = (size / 2.0 - 0.5) / std::cos(kPi / 8.0);
    QPainterPath octagon;
    for (int corner = 0; corner < 8; ++corner) {
        const double angle = kPi / 8.0 + corner * kPi / 4.0;
        const QPointF point = centre + cornerRadius * QPointF(std::cos(angle), std::sin(angle));
        if (corner == 0)
            octagon.moveTo(point);
        else
            octagon.lineTo(point);
    }
    octagon.closeSubpath();
    painter.fillPath(octagon, NightRed(kNightBrightRed));

    // The cross, black, across the middle two fifths of the sign.
    const double arm = size * 0.2;
    painter.setPen(QPen(Qt::black, size / 8.0, Qt::SolidLine, Qt::RoundCap));
    painter.drawLine(centre + QPointF(-arm, -arm), centre + QPointF(arm, arm));
    painter.drawLine(centre + QPointF(-arm, arm), centre + QPointF(arm, -arm));
    return pixmap;
}

QStyle* WindowStyle()
{
    static QStyle* const style = [] {
        auto* windowStyle = new TWindowStyle;
        windowStyle->setParent(qApp); // ends with the application, after its windows
        return windowStyle;
    }();
    return style;
}

void PaintCaretByNight(QLineEdit* edit)
{
    static TNightCaret* const painter = new TNightCaret(qApp);
    edit->installEventFilter(painter);
}

bool IsNight(const QWidget* widget)
{
    for (; widget; widget = widget->parentWidget())
        if (widget->property(kNightProperty).toBool())
            return true;
    return false;
}

namespace {

// The X server's own background of a window, used where the server clears what it
// shows before the program has painted: a window being mapped, framed or uncovered.
// Qt asks for none (the previous pixels stay), and a window manager's frame then lends
// its title bar's colours to the top of a new window until Qt paints it, which on a
// slow machine is seen: by night the window is cleared to black instead. libxcb is
// the one Qt's platform plugin already loaded; the two calls are looked up in it.
struct TXcbCookie {
    unsigned int sequence;
};
using TChangeWindowAttributes = TXcbCookie (*)(xcb_connection_t*, std::uint32_t, std::uint32_t, const void*);
using TFlush = int (*)(xcb_connection_t*);
constexpr std::uint32_t kXcbBackPixmap = 1; // XCB_CW_BACK_PIXMAP
constexpr std::uint32_t kXcbBackPixel = 2;  // XCB_CW_BACK_PIXEL

void SetNativeBackground(QWidget* window, bool night)
{
    if (!window->isWindow() || !window->testAttribute(Qt::WA_WState_Created))
        return;
    // Only on the X11 platform: others (offscreen among them) answer the interface
    // without a connection.
    if (QGuiApplication::platformName() != QStringLiteral("xcb"))
        return;
    auto* x11 = qGuiApp->nativeInterface<QNativeInterface::QX11Application>();
    if (x11 == nullptr || x11->connection() == nullptr)
        return;
    static void* const xcb = dlopen("libxcb.so.1", RTLD_NOW | RTLD_NOLOAD);
    static const auto change =
        xcb ? reinterpret_cast<TChangeWindowAttributes>(dlsym(xcb, "xcb_change_window_attributes")) : nullptr;
    static const auto flush = xcb ? reinterpret_cast<TFlush>(dlsym(xcb, "xcb_flush")) : nullptr;
    if (change == nullptr || flush == nullptr)
        return;
    // By night the pixel 0, black in the true-colour visuals Qt takes; by day none.
    const std::uint32_t none = 0;
    const std::uint32_t black = 0;
    change(x11->connection(), static_cast<std::uint32_t>(window->winId()), night ? kXcbBackPixel : kXcbBackPixmap,
           night ? &black : &none);
    flush(x11->connection());
}

// Gives every top-level window the server's background of its look as it is shown,
// before it is mapped: the clock, the view, a box or a dialog that follows them.
class TNativeBackgrounds : public QObject {
protected:
    bool eventFilter(QObject* watched, QEvent* event) override
    {
        if (event->type() == QEvent::Show && watched->isWidgetType()) {
            auto* widget = static_cast<QWidget*>(watched);
            if (widget->isWindow())
                SetNativeBackground(widget, IsNight(widget));
        }
        return false;
    }
};

} // namespace

void ApplyLook(QWidget* widget, bool night)
{
    // Only from the first night on: by day Qt's own "none" is what every window has,
    // and the application's events need not pass through one more filter.
    static bool backgroundsFollowed = false;
    if (night && !backgroundsFollowed) {
        backgroundsFollowed = true;
        auto* filter = new TNativeBackgrounds;
        filter->setParent(qApp);
        qApp->installEventFilter(filter);
    }
    if (night || widget->property(kNightProperty).toBool())
        SetNativeBackground(widget, night);
    widget->setProperty(kNightProperty, night);
    // A default palette resolves nothing of its own: the widget inherits again.
    widget->setPalette(night ? NightPalette() : QPalette());
}

namespace {

// Sent to a window once its new look is complete (SwitchLook).
const QEvent::Type kLookSwitched = static_cast<QEvent::Type>(QEvent::registerEventType());

// Follows a window's look for one widget.
class TLookFollower : public QObject {
public:
    TLookFollower(QWidget* follower, QWidget* window)
        : QObject(follower)
        , follower_(follower)
    {
        window->installEventFilter(this);
    }

protected:
    bool eventFilter(QObject* watched, QEvent* event) override
    {
        if (event->type() == kLookSwitched)
            ApplyLook(follower_, IsNight(static_cast<QWidget*>(watched)));
        return false;
    }

private:
    QWidget* follower_;
};

} // namespace

void SwitchLook(QWidget* window, bool night, const QString& sheet)
{
    ApplyLook(window, night);
    window->setStyleSheet(sheet);
    QEvent switched(kLookSwitched);
    QCoreApplication::sendEvent(window, &switched);
}

void FollowLook(QWidget* follower, QWidget* window)
{
    ApplyLook(follower, IsNight(window));
    new TLookFollower(follower, window); // the follower's child: gone with it
}

void MarkWrong(QWidget* control, bool on)
{
    if (control->property(kWrongProperty).toBool() == on)
        return;
    control->setProperty(kWrongProperty, on);
    control->style()->unpolish(control);
    control->style()->polish(control);
    control->update();
}

int NightBrightness()
{
    return nightBrightness;
}

bool SetNightBrightness(int percent)
{
    if (std::find(kNightBrightnessSteps.begin(), kNightBrightnessSteps.end(), percent) == kNightBrightnessSteps.end())
        return false;
    if (percent != nightBrightness) {
        nightBrightness = percent;
        emit NightLook()->BrightnessChanged(percent);
    }
    return true;
}

void DimNight()
{
    const auto step = std::find(kNightBrightnessSteps.begin(), kNightBrightnessSteps.end(), nightBrightness);
    if (step + 1 < kNightBrightnessSteps.end())
        SetNightBrightness(step[1]);
}

void BrightenNight()
{
    const auto step = std::find(kNightBrightnessSteps.begin(), kNightBrightnessSteps.end(), nightBrightness);
    if (step != kNightBrightnessSteps.begin())
        SetNightBrightness(step[-1]);
}

int NightShade(int red)
{
    // Rounded to the nearest level: 200 at 35 % is 70, 140 at 25 % is 35.
    return (red * nightBrightness + 50) / 100;
}

TNightLook* NightLook()
{
    static TNightLook* const look = new TNightLook(qApp); // ends with the application
    return look;
}

QCursor NightPointer()
{
    // The usual arrow's outline, 12 by 19 pixels, its point at the top-left corner.
    static const QPointF outline[] = {{0, 0}, {0, 16}, {4, 12.5}, {7, 18.5}, {9.5, 17.5}, {6.8, 11.7}, {11.5, 11.5}};
    const qreal ratio = qApp ? qApp->devicePixelRatio() : 1.0;
    QPixmap pixmap(QSize(16, 20) * ratio);
    pixmap.setDevicePixelRatio(ratio);
    pixmap.fill(Qt::transparent);
    QPainter painter(&pixmap);
    painter.setRenderHint(QPainter::Antialiasing);
    // A black edge keeps the arrow's shape where it crosses the red of a text.
    QPen edge(Qt::black, 1.0, Qt::SolidLine, Qt::SquareCap, Qt::MiterJoin);
    edge.setCosmetic(true); // one device pixel at every scale
    painter.setPen(edge);
    painter.setBrush(NightRed(kNightBrightRed));
    painter.drawPolygon(outline, static_cast<int>(std::size(outline)));
    painter.end();
    return QCursor(pixmap, 0, 0);
}

void ShowNightPointer(bool on)
{
    static bool shown = false;
    if (on && shown)
        QGuiApplication::changeOverrideCursor(NightPointer());
    else if (on)
        QGuiApplication::setOverrideCursor(NightPointer());
    else if (shown)
        QGuiApplication::restoreOverrideCursor();
    shown = on;
}
