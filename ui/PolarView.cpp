#include "PolarView.h"

#include "ExitSave.h"
#include "Look.h"
#include "ObserverSky.h"
#include "Placement.h"
#include "ReticleStars.h"
#include "SkyTexts.h"

#include <QActionGroup>
#include <QComboBox>
#include <QContextMenuEvent>
#include <QGridLayout>
#include <QGuiApplication>
#include <QHBoxLayout>
#include <QKeyEvent>
#include <QLabel>
#include <QLineEdit>
#include <QMenu>
#include <QScreen>
#include <QTimer>
#include <QVBoxLayout>
#include <QWheelEvent>

#include <algorithm>
#include <cmath>
#include <exception>

namespace {

constexpr int kRefreshMilliseconds = 250; // finds the clock's new second within a quarter
constexpr int kStillMilliseconds = 1000;  // the choices are saved once still this long
constexpr int kSide = 360;                // the window's first side, pixels
constexpr int kSmallestSide = 240;
constexpr int kViewFrameWaitMs = 2000; // for its frame and the clock's, after its first move
constexpr int kDrawingSide = 200;      // the drawing's preferred side
constexpr int kReadingPixels = 40;     // the reading's font at the first side: its digits stand 28 px
constexpr double kLargestTexts = 3.0;  // the texts grow up to three times, a full screen's
constexpr int kLargeRotationStep = 10;

bool SameReading(const TClockReading& a, const TClockReading& b)
{
    return a.year == b.year && a.month == b.month && a.day == b.day && a.hour == b.hour && a.minute == b.minute
           && a.second == b.second;
}

bool SameObserver(const TObserverInputs& a, const TObserverInputs& b)
{
    return a.zoneIndex == b.zoneIndex && a.summerIndex == b.summerIndex && a.degrees == b.degrees
           && a.minutes == b.minutes && a.eastWestIndex == b.eastWestIndex;
}

// The save of the run's changes, as the pending saves hold it.
TPendingSaves::TSave SavingViewOptions(const std::string& path, const TViewOptionChanges& changes)
{
    return [path, changes] { return SaveViewOptionChanges(path, changes); };
}

} // namespace

// ---------------------------------------------------------------------------------

TPolarDrawing::TPolarDrawing(QWidget* parent)
    : TDialDrawing(parent, QPalette::Window, QPalette::WindowText, true)
{
    setObjectName(QStringLiteral("PolarDrawing"));
    setFocusPolicy(Qt::StrongFocus);
    setSizePolicy(QSizePolicy::Expanding, QSizePolicy::Expanding);
}

QSize TPolarDrawing::sizeHint() const
{
    return {kDrawingSide, kDrawingSide};
}

QSize TPolarDrawing::minimumSizeHint() const
{
    return {kDrawingSide / 2, kDrawingSide / 2};
}

// ---------------------------------------------------------------------------------

TPolarView::TPolarView(QWidget* clock, std::function<TPolarViewInputs()> inputs, TPlaceCandidates& place,
                       std::string optionsPath, TViewOptionChanges& changes,
                       std::function<void(const TSaveOutcome&)> reportSave)
    : QWidget(clock, Qt::Window | Qt::WindowStaysOnTopHint)
    , inputs_(std::move(inputs))
    , optionsPath_(std::move(optionsPath))
    , place_(place)
    , changes_(changes)
    , reportSave_(std::move(reportSave))
{
    setObjectName(QStringLiteral("PolarView"));
    setWindowTitle(QStringLiteral("Viseur polaire"));
    setAttribute(Qt::WA_DeleteOnClose, false);
    setMinimumSize(kSmallestSide, kSmallestSide);
    resize(kSide, kSide);
    // The reading and its details share a row; the latitude fields another. Each row is
    // a widget of its own, so that the view lays the rows out afresh, above and below
    // the reticle or beside it, as its size asks (Arrange).
    header_ = new QWidget(this);
    Reading = new QLabel(header_);
    Reading->setObjectName(QStringLiteral("Reading"));
    Warning = new QLabel(this);
    Warning->setObjectName(QStringLiteral("Warning"));
    Warning->setWordWrap(true);
    Warning->hide();
    Details = new QLabel(header_);
    Details->setObjectName(QStringLiteral("Details"));
    Details->setAlignment(Qt::AlignRight | Qt::AlignVCenter);
    Drawing = new TPolarDrawing(this);
    Orientation = new QLabel(this);
    Orientation->setObjectName(QStringLiteral("Orientation"));
    Note = new QLabel(this);
    Note->setObjectName(QStringLiteral("Note"));
    Note->setWordWrap(true);

    auto* header = new QHBoxLayout(header_);
    header->setContentsMargins(0, 0, 0, 0);
    header->addWidget(Reading);
    header->addStretch(1);
    header->addWidget(Details);
    latitudeRow_ = new QWidget(this);
    latitudeRow_->setObjectName(QStringLiteral("LatitudeRow"));
    auto* latitudeCaption = new QLabel(QStringLiteral("latitude :"), latitudeRow_);
    LatitudeDegrees = new QLineEdit(latitudeRow_);
    LatitudeDegrees->setObjectName(QStringLiteral("LatitudeDegrees"));
    LatitudeDegrees->setMaxLength(2);
    LatitudeMinutes = new QLineEdit(latitudeRow_);
    LatitudeMinutes->setObjectName(QStringLiteral("LatitudeMinutes"));
    LatitudeMinutes->setMaxLength(2);
    LatitudeSide = new QComboBox(latitudeRow_);
    LatitudeSide->setObjectName(QStringLiteral("LatitudeSide"));
    LatitudeSide->addItems({QStringLiteral("aucune"), QStringLiteral("N"), QStringLiteral("S")});
    auto* latitudeRow = new QHBoxLayout(latitudeRow_);
    latitudeRow->setContentsMargins(0, 0, 0, 0);
    latitudeRow->addWidget(latitudeCaption);
    latitudeRow->addWidget(LatitudeDegrees);
    latitudeRow->addWidget(new QLabel(QStringLiteral("°"), latitudeRow_));
    latitudeRow->addWidget(LatitudeMinutes);
    latitudeRow->addWidget(new QLabel(QStringLiteral("′"), latitudeRow_));
    latitudeRow->addWidget(LatitudeSide);
    latitudeRow->addStretch(1);
    // The window's own font size, from the clock's sheet: the captions' least.
    Note->ensurePolished();
    captionPixels_ = QFontInfo(Note->font()).pixelSize();
    Arrange(ViewLayoutFor(size(), kSide, kReadingPixels, captionPixels_, kLargestTexts));
    Drawing->setFocus();

    const TViewOptionsRead read = ReadViewOptions(optionsPath_);
    options_ = WithChanges(read.options, changes_);
    readNote_ = QString::fromStdString(ViewOptionsReadNote(read));
    refusedNote_ = QString::fromStdString(RefusedOptionsText(options_));
    place_.Offer(TPlaceSource::File, options_.latitudeDegrees);
    ShowLatitudeFields();

    connect(LatitudeDegrees, &QLineEdit::textEdited, this, &TPolarView::LatitudeTyped);
    connect(LatitudeMinutes, &QLineEdit::textEdited, this, &TPolarView::LatitudeTyped);
    connect(LatitudeSide, &QComboBox::activated, this, &TPolarView::LatitudeTyped);

    refresh_ = new QTimer(this);
    refresh_->setInterval(kRefreshMilliseconds);
    connect(refresh_, &QTimer::timeout, this, &TPolarView::Tick);
    save_ = new QTimer(this);
    save_->setSingleShot(true);
    save_->setInterval(kStillMilliseconds);
    connect(save_, &QTimer::timeout, this, [this] { SaveOptions(); });
}

std::optional<double> TPolarView::Latitude() const
{
    return place_.Place().latitudeDegrees;
}

void TPolarView::PlaceChanged()
{
    ShowLatitudeFields();
    dirty_ = true;
    if (isVisible())
        Refresh();
}

void TPolarView::ShowLatitudeFields()
{
    const std::optional<double> latitude = Latitude();
    if (!latitude) {
        LatitudeSide->setCurrentIndex(0);
        MarkLatitudeFields();
        return;
    }
    const TLatitudeParts parts = LatitudePartsOf(*latitude);
    LatitudeDegrees->setText(QString::number(parts.degrees));
    LatitudeMinutes->setText(QString::number(parts.minutes));
    LatitudeSide->setCurrentIndex(parts.south ? 2 : 1);
    MarkLatitudeFields();
}

void TPolarView::MarkLatitudeFields()
{
    const std::string degrees = LatitudeDegrees->text().toStdString();
    const std::string minutes = LatitudeMinutes->text().toStdString();
    const bool typed = LatitudeSide->currentIndex() > 0;
    const std::optional<TWarning> before = latitudeWarning_;
    latitudeWarning_ = typed ? LatitudePartsWarning(degrees, minutes) : std::nullopt;
    const bool degreesOut = typed && LatitudePartsWarning(degrees, "0").has_value();
    const bool minutesOut = typed && LatitudePartsWarning("0", minutes).has_value();
    MarkWrong(LatitudeDegrees, degreesOut);
    MarkWrong(LatitudeMinutes, minutesOut);
    const QString reason = latitudeWarning_ ? QString::fromStdString(latitudeWarning_->reason) : QString();
    LatitudeDegrees->setToolTip(degreesOut ? reason : QString());
    LatitudeMinutes->setToolTip(minutesOut ? reason : QString());
    if (latitudeWarning_ != before) {
        dirty_ = true;
        Refresh();
    }
}

void TPolarView::LatitudeTyped()
{
    MarkLatitudeFields();
    std::optional<double> latitude;
    if (LatitudeSide->currentIndex() > 0) {
        latitude = LatitudeOfParts(LatitudeDegrees->text().toStdString(), LatitudeMinutes->text().toStdString(),
                                   LatitudeSide->currentIndex() == 2);
        if (!latitude)
            return; // half typed: the last whole latitude stands
    }
    // The observer's own from now on, over any other witness, and kept in the file.
    // "aucune" withdraws what the observer had given (typed, the command line's, the
    // file's): the instruments' latitudes count again.
    bool changed = place_.Offer(TPlaceSource::Typed, latitude);
    changed = place_.Offer(TPlaceSource::File, latitude) || changed;
    if (!latitude)
        changed = place_.Offer(TPlaceSource::CommandLine, std::nullopt) || changed;
    if (!changed && latitude == options_.latitudeDegrees)
        return;
    options_.latitudeDegrees = latitude;
    changes_.latitudeDegrees = latitude;
    ObserverChanged();
}

void TPolarView::SetReticle(TReticleChoice reticle)
{
    if (reticle == options_.reticle)
        return;
    options_.reticle = reticle;
    changes_.reticle = reticle;
    ObserverChanged();
}

void TPolarView::SetView(TViewOrientation view)
{
    if (view == options_.view)
        return;
    options_.view = view;
    changes_.view = view;
    ObserverChanged();
}

void TPolarView::SetRotation(int rotationDegrees)
{
    const int rotation = TurnedRotation(rotationDegrees, 0);
    if (rotation == options_.rotationDegrees)
        return;
    options_.rotationDegrees = rotation;
    changes_.rotationDegrees = rotation;
    ObserverChanged();
}

void TPolarView::ObserverChanged()
{
    refusedNote_.clear();
    options_.refused.clear();
    KeepOptions();
    dirty_ = true;
    Refresh();
}

void TPolarView::KeepNightBrightness(int percent)
{
    changes_.nightBrightnessPercent = percent; // the window's, whoever saves it
    if (options_.nightBrightnessPercent == percent)
        return;
    options_.nightBrightnessPercent = percent;
    KeepOptions();
}

void TPolarView::SaveOptionsIfPending()
{
    if (!save_->isActive())
        return;
    save_->stop();
    SaveOptions();
}

void TPolarView::KeepOptions()
{
    save_->start();
    // Written by the way out or the watch of a stalled display should the loop not get
    // to it.
    PendingSaves().Keep(TPendingFile::ViewOptions, SavingViewOptions(optionsPath_, changes_),
                        std::chrono::milliseconds(kStillMilliseconds));
}

void TPolarView::SaveOptions()
{
    const TSaveOutcome outcome =
        PendingSaves().SaveNow(TPendingFile::ViewOptions, SavingViewOptions(optionsPath_, changes_));
    if (outcome.ok && !readNote_.isEmpty()) {
        readNote_.clear(); // the file read and written again: nothing more to say of it
        dirty_ = true;
    }
    if (reportSave_)
        reportSave_(outcome);
}

void TPolarView::PlaceBesideClock(QWidget* clock, std::function<QRect()> displays)
{
    placeClock_ = clock;
    placeDisplays_ = std::move(displays);
    TakePlace();
    lookingAgain_ = true;
    // Looked for after the first move: the window manager frames the view meanwhile.
    QTimer::singleShot(kFrameLookMs, this, [this] {
        WaitForFrame(
            this, kViewFrameWaitMs,
            [this] { return frameGeometry() != geometry() && placeClock_->frameGeometry() != placeClock_->geometry(); },
            [this] { LookAgain(); });
    });
}

void TPolarView::TakePlace()
{
    // Full screen (F11) is the observer's own place for it, until Échap.
    if (isFullScreen())
        return;
    const QScreen* screen = placeClock_->screen();
    if (screen == nullptr)
        return;
    const QRect available = screen->availableGeometry();
    // The frame's extent, taken from the clock's: the same window manager frames both.
    const QSize frame(placeClock_->frameGeometry().width() - placeClock_->width(),
                      placeClock_->frameGeometry().height() - placeClock_->height());
    const int side = std::clamp(std::min(available.height() - frame.height(), available.width() - frame.width()),
                                kSmallestSide, kSide);
    const QSize outer(side + frame.width(), side + frame.height());
    const QRect clock = placeClock_->frameGeometry();
    clearOfClock_ = true;
    if (const std::optional<QPoint> at = PlaceBeside(outer, clock, available)) {
        resize(side, side);
        move(*at);
        return;
    }
    // No side has room for it square (a small screen, 200 %): below the clock, the
    // reticle and the texts side by side, the clock moved up if it must.
    if (const std::optional<TBelowPlace> below = PlaceBelow(clock, frame, kSmallestSide, kSide, 2 * kSide, available)) {
        if (below->clockAt != clock.topLeft())
            placeClock_->move(below->clockAt);
        resize(below->viewFrame.size() - frame);
        move(below->viewFrame.topLeft());
        return;
    }
    // A screen too low even for that: over the clock, clear of its two displays.
    clearOfClock_ = false;
    resize(side, side);
    std::optional<QPoint> at = PlaceBeside(outer, placeDisplays_(), available);
    move(at ? *at : PlaceInside(QRect(clock.topLeft(), outer), available));
}

void TPolarView::resizeEvent(QResizeEvent* event)
{
    QWidget::resizeEvent(event);
    const TViewLayout layout = ViewLayoutFor(size(), kSide, kReadingPixels, captionPixels_, kLargestTexts);
    if (layout != layout_)
        Arrange(layout);
    // Side by side, the reticle keeps a square of the height and the texts the rest.
    Drawing->setMaximumWidth(layout_.sideBySide ? height() - 8 : QWIDGETSIZE_MAX);
}

void TPolarView::Arrange(const TViewLayout& layout)
{
    // The reading is read from a metre away, the rest at arm's length; the clock's
    // sheet sets every control's font size, so the view's sizes are rules of its own
    // sheet. The latitude fields keep the window's size: they are typed, not read.
    if (layout.readingPixels != layout_.readingPixels || layout.captionPixels != layout_.captionPixels)
        setStyleSheet(QStringLiteral("QLabel#Reading { font-size: %1px; font-weight: bold; }"
                                     "QLabel#Warning, QLabel#Details, QLabel#Orientation, QLabel#Note,"
                                     " #LatitudeRow QLabel, #LatitudeRow QLineEdit, #LatitudeRow QComboBox,"
                                     " TPolarDrawing { font-size: %2px; }")
                          .arg(layout.readingPixels)
                          .arg(layout.captionPixels));
    // Two digits and the frame's room, at the captions' size (28 px at 11).
    const int fieldWidth = (layout.captionPixels * 5 + 1) / 2;
    LatitudeDegrees->setFixedWidth(fieldWidth);
    LatitudeMinutes->setFixedWidth(fieldWidth);
    if (layout.sideBySide != layout_.sideBySide || layout_.readingPixels == 0) {
        delete this->layout(); // its rows' widgets stay, to be laid out anew
        auto* texts = new QVBoxLayout;
        texts->setSpacing(2);
        texts->addWidget(header_);
        texts->addWidget(Warning);
        if (layout.sideBySide) {
            // The reticle a square of the height on the left, the texts down its right,
            // the latitude fields at the foot.
            texts->addWidget(Orientation);
            texts->addWidget(Note);
            texts->addStretch(1);
            texts->addWidget(latitudeRow_);
            auto* whole = new QHBoxLayout(this);
            whole->setContentsMargins(6, 4, 6, 4);
            whole->setSpacing(8);
            whole->addWidget(Drawing, 1);
            whole->addLayout(texts, 1);
        } else {
            texts->setContentsMargins(6, 4, 6, 4);
            texts->addWidget(Drawing, 1);
            texts->addWidget(Orientation);
            texts->addWidget(Note);
            texts->addWidget(latitudeRow_);
            setLayout(texts);
        }
    }
    layout_ = layout;
}

void TPolarView::LookAgain()
{
    lookingAgain_ = false;
    const QScreen* screen = placeClock_->screen();
    if (screen == nullptr || !isVisible() || isFullScreen())
        return;
    if (!screen->availableGeometry().contains(frameGeometry()) || frameGeometry().intersects(placeDisplays_())
        || (clearOfClock_ && frameGeometry().intersects(placeClock_->frameGeometry())))
        TakePlace();
}

void TPolarView::showEvent(QShowEvent* event)
{
    QWidget::showEvent(event);
    dirty_ = true;
    Refresh();
    refresh_->start();
}

void TPolarView::hideEvent(QHideEvent* event)
{
    refresh_->stop();
    QWidget::hideEvent(event);
}

void TPolarView::closeEvent(QCloseEvent* event)
{
    SaveOptionsIfPending();
    QWidget::closeEvent(event);
}

void TPolarView::keyPressEvent(QKeyEvent* event)
{
    const int step = event->modifiers() & Qt::ShiftModifier ? kLargeRotationStep : 1;
    switch (event->key()) {
    case Qt::Key_Left:
        SetRotation(TurnedRotation(options_.rotationDegrees, -step));
        return;
    case Qt::Key_Right:
        SetRotation(TurnedRotation(options_.rotationDegrees, step));
        return;
    case Qt::Key_1:
        SetReticle(TReticleChoice::Clock);
        return;
    case Qt::Key_2:
        SetReticle(TReticleChoice::ClockAndYears);
        return;
    case Qt::Key_3:
        SetReticle(SouthernHemisphere(Latitude()) ? TReticleChoice::Octant : TReticleChoice::ThreeStars);
        return;
    case Qt::Key_V:
        SetView(NextOrientation(options_.view));
        return;
    default:
        QWidget::keyPressEvent(event);
    }
}

void TPolarView::wheelEvent(QWheelEvent* event)
{
    if (!(event->modifiers() & Qt::ControlModifier) || event->angleDelta().y() == 0) {
        QWidget::wheelEvent(event);
        return;
    }
    SetRotation(TurnedRotation(options_.rotationDegrees, event->angleDelta().y() > 0 ? 1 : -1));
    event->accept();
}

void TPolarView::contextMenuEvent(QContextMenuEvent* event)
{
    QMenu menu(this);
    const bool south = SouthernHemisphere(Latitude());
    auto* reticles = new QActionGroup(&menu);
    const TReticleChoice shown = ReticleForHemisphere(options_.reticle, south);
    for (const TReticleChoice reticle : {TReticleChoice::Clock, TReticleChoice::ClockAndYears,
                                         south ? TReticleChoice::Octant : TReticleChoice::ThreeStars}) {
        QAction* action =
            menu.addAction(QStringLiteral("réticule %1").arg(QString::fromStdString(ReticleName(reticle))), this,
                           [this, reticle] { SetReticle(reticle); });
        action->setCheckable(true);
        action->setChecked(reticle == shown);
        reticles->addAction(action);
    }
    menu.addSeparator();
    auto* views = new QActionGroup(&menu);
    for (const TViewOrientation view :
         {TViewOrientation::Inverted, TViewOrientation::Straight, TViewOrientation::Mirror}) {
        QAction* action =
            menu.addAction(QString::fromStdString(OrientationName(view)), this, [this, view] { SetView(view); });
        action->setCheckable(true);
        action->setChecked(view == options_.view);
        views->addAction(action);
    }
    menu.addSeparator();
    menu.addAction(QStringLiteral("rotation : remettre à 0°"), this, [this] { SetRotation(0); });
    menu.exec(event->globalPos());
}

void TPolarView::Tick()
{
    const TPolarViewInputs inputs = inputs_();
    if (!dirty_ && SameReading(inputs.reading, lastReading_) && SameObserver(inputs.observer, lastObserver_)
        && inputs.warnings == lastWarnings_)
        return;
    Refresh();
}

void TPolarView::Refresh()
{
    const TPolarViewInputs inputs = inputs_();
    lastReading_ = inputs.reading;
    lastObserver_ = inputs.observer;
    lastWarnings_ = inputs.warnings;
    dirty_ = false;

    const TObserverPlace place = place_.Place();
    TSkyRequest request;
    request.polarPicture = TReticleView{options_.reticle, options_.view, options_.rotationDegrees};
    request.decimalSeparator = inputs.decimalSeparator;
    request.warnings = inputs.warnings;
    if (latitudeWarning_)
        request.warnings.push_back(*latitudeWarning_);
    TPolarPicture picture;
    try {
        picture = std::move(*ObserverSkyOf(inputs.reading, inputs.observer, place, request).picture);
    } catch (const std::exception& error) {
        picture = PictureWithoutSky(*request.polarPicture, place, error.what(), request.warnings);
    }
    Reading->setText(QString::fromStdString(picture.reading));
    // The warnings in the clock's own red (MarkWrong: by night red 200, underlined).
    const QString reasons = QString::fromStdString(picture.warningReasons);
    Warning->setText(QString::fromStdString(picture.warningLine));
    Warning->setToolTip(reasons);
    Warning->setVisible(!picture.warningLine.empty());
    Reading->setToolTip(reasons);
    MarkWrong(Warning, picture.warningRed);
    MarkWrong(Reading, picture.readingUntrusted);
    Details->setText(QString::fromStdString(picture.details));
    Orientation->setText(QString::fromStdString(picture.legend));
    QString note = QString::fromStdString(picture.placeNote);
    if (!refusedNote_.isEmpty())
        note += u'\n' + refusedNote_;
    if (!readNote_.isEmpty())
        note += u'\n' + readNote_;
    Note->setText(note);
    Drawing->SetPicture(std::move(picture));
}
