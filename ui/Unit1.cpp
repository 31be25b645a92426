#include "Unit1.h"

#include "Controls.h"
#include "ErrorReport.h"
#include "ExitSave.h"
#include "LocalClock.h"
#include "LocaleForms.h"
#include "LongitudeChecks.h"
#include "Look.h"
#include "MountCheck.h"
#include "ObserverChoices.h"
#include "ObserverSky.h"
#include "Placement.h"
#include "PolarView.h"
#include "SkyTips.h"
#include "Tick.h"
#include "ZoneGuard.h"

#include <QCloseEvent>
#include <QCoreApplication>
#include <QGroupBox>
#include <QGuiApplication>
#include <QKeySequence>
#include <QLabel>
#include <QLocale>
#include <QMessageBox>
#include <QPushButton>
#include <QScreen>
#include <QShortcut>
#include <QStyle>
#include <QTimer>

#include <algorithm>
#include <cmath>
#include <iostream>

TForm1* Form1 = nullptr;

namespace {

constexpr int kTickMilliseconds = 100;
// The choices are saved once they have been still this long: one save for a burst
// of typing, never one per key, and the choices of a run that ends without closing
// (power lost, a crash, kill -9, the X server gone) are on the disk all the same.
constexpr int kChoicesStillMilliseconds = 1000;
constexpr int kOuterLeft = 643;
constexpr int kOuterTop = 229;
constexpr int kOuterWidth = 486;
constexpr int kOuterHeight = 146;
// The controls end at x 473 and y 105: the client area never gets smaller than this.
constexpr int kMinimumClientWidth = 481;
constexpr int kMinimumClientHeight = 109;
// How long the clock waits for its frame before it takes its place without one.
constexpr int kFrameWaitMs = 1000;
// A window manager may frame the window seconds later on a loaded machine: the frame
// is looked for a minute longer, twice a second, and the window fitted when it comes.
constexpr int kLateFrameAttempts = 120;
constexpr int kLateFrameIntervalMs = 500;

QFont WindowFont()
{
    // Tahoma where it is installed; otherwise a sans-serif of about its width.
    QFont font;
    font.setFamilies({QStringLiteral("Tahoma"), QStringLiteral("Liberation Sans"), QStringLiteral("Arial"),
                      QStringLiteral("DejaVu Sans")});
    font.setStyleHint(QFont::SansSerif);
    font.setPixelSize(11); // 8 points at 96 dots per inch
    return font;
}

// A font whose line (cell) height is as close to `cellHeight` pixels as the font
// allows without exceeding it.
QFont FontWithCellHeight(QFont font, int cellHeight)
{
    for (int pixels = cellHeight; pixels > 1; --pixels) {
        font.setPixelSize(pixels);
        if (QFontMetrics(font).height() <= cellHeight)
            break;
    }
    return font;
}

template <class Widget>
Widget* Named(Widget* widget, const char* name)
{
    widget->setObjectName(QString::fromLatin1(name));
    return widget;
}

QLabel* DisplayLabel(QWidget* parent, const char* name, int left, int top)
{
    auto* label = Named(new QLabel(parent), name);
    label->setAutoFillBackground(true); // labels paint the window colour, not transparent
    label->move(left, top);
    label->setText(QString());
    label->resize(label->fontMetrics().horizontalAdvance(u' '), label->fontMetrics().height());
    return label;
}

TWindowSources& NextFormSources()
{
    static TWindowSources sources;
    return sources;
}

QString FromUtf8(const std::string& text)
{
    return QString::fromUtf8(text.data(), static_cast<qsizetype>(text.size()));
}

} // namespace

void TForm1::SetSourcesOfNextForms(TWindowSources sources)
{
    NextFormSources() = std::move(sources);
}

template <class Sender, class Signal, class Handler>
void TForm1::ConnectHandler(Sender* sender, Signal signal, Handler handler)
{
    connect(sender, signal, this,
            [this, handler] { RunReportingErrors(this, [this, handler] { (this->*handler)(); }); });
}

TForm1::TForm1(const QString& settingsPath, QWidget* parent)
    : QWidget(parent, Qt::Window | Qt::WindowStaysOnTopHint)
    , clock_(ReadLocalClock)
{
    Form1 = this;
    settingsPath_ = settingsPath.isEmpty() ? SettingsPath() : settingsPath.toStdString();
    const TWindowSources& sources = NextFormSources();
    zoneOffsets_ = sources.zoneOffsets ? sources.zoneOffsets : LocalZoneOffsetsNow;
    clockEvidence_ = TClockEvidence(TClockSources{sources.kernelClock, sources.systemClocks});
    gpsd_ = new TGpsdClient(this);
    indi_ = new TIndiClient(this);
    BuildLayout();
    ReadLocaleForms();

    // The sky of date in the tooltips of the sidereal time and the hour angle.
    // The tips place the pole star for the observer's one place, as the view does:
    // typed in the view, a GPS's, a mount's, --latitude's, the options file's. South of
    // the equator, σ Octantis.
    auto* skyTips = new TSkyTips(this, [this] {
        return TSkyTipInputs{clock_(),        ObserverInputs(), localeForms_.decimalSeparator,
                             shownHourAngle_, place_.Place(),   ClockTooltip(clockJudgement_)};
    });
    skyTips->Watch(GroupBox3, TSkyTipKind::SiderealTime);
    skyTips->Watch(Label6, TSkyTipKind::SiderealTime);
    skyTips->Watch(GroupBox4, TSkyTipKind::PoleStar);
    skyTips->Watch(Label8, TSkyTipKind::PoleStar);
    // No tip hides the two displays: the observer reads them while a tip explains them.
    skyTips->KeepClear({Label6, Label8});
    skyTips->WatchTextTip(Label4);
    skyTips->WatchTextTip(Label5);

    // The timer is armed while the window is built, before the creation handler.
    Timer1 = new QTimer(this);
    Timer1->setObjectName(QStringLiteral("Timer1"));
    Timer1->setInterval(kTickMilliseconds);
    ConnectHandler(Timer1, &QTimer::timeout, &TForm1::Timer1Timer);
    Timer1->start();

    // Every choice the observer makes starts Timer2 afresh; it runs only then. What
    // the program sets itself (the load at start) is no choice and saves nothing.
    Timer2 = new QTimer(this);
    Timer2->setObjectName(QStringLiteral("Timer2"));
    Timer2->setSingleShot(true);
    Timer2->setInterval(kChoicesStillMilliseconds);
    ConnectHandler(Timer2, &QTimer::timeout, &TForm1::Timer2Timer);
    const auto restart = qOverload<>(&QTimer::start);
    connect(ComboBox1, &TComboBox::Chosen, Timer2, restart);
    connect(ComboBox2, &TComboBox::Chosen, Timer2, restart);
    connect(LabeledEdit1, &TLabeledEdit::Chosen, Timer2, restart);
    connect(LabeledEdit2, &TLabeledEdit::Chosen, Timer2, restart);
    connect(RadioGroup1, &TRadioGroup::Chosen, Timer2, restart);
    const auto noteChoice = [this] { NoteChoice(); };
    connect(ComboBox1, &TComboBox::Chosen, this, noteChoice);
    connect(ComboBox2, &TComboBox::Chosen, this, noteChoice);
    connect(LabeledEdit1, &TLabeledEdit::Chosen, this, noteChoice);
    connect(LabeledEdit2, &TLabeledEdit::Chosen, this, noteChoice);
    connect(RadioGroup1, &TRadioGroup::Chosen, this, noteChoice);
    // Once the event loop has ended (a termination request, the end of the session),
    // a box would wait for an answer that never comes: a failed save is then said on
    // the standard error only. Connected before anything else is, so it comes first.
    if (auto* application = qobject_cast<QGuiApplication*>(QCoreApplication::instance())) {
        connect(application, &QCoreApplication::aboutToQuit, this, [this] { quitting_ = true; });
        connect(application, &QGuiApplication::commitDataRequest, this, [this] { quitting_ = true; });
    }

    FormCreate();
    // The night look's brightness step, kept in the view's options file; a value not
    // among the steps leaves the brightest (the view names it).
    // The options file's latitude is the observer's place until a witness gives another.
    // A file there that cannot be read is said once, here, and kept as it is: the
    // saves of this run's changes wait until it can be read again (so no later failed
    // save of it is told a second time), and one cut short is said too.
    const std::string optionsPath = ViewOptionsPath(settingsPath_);
    const TViewOptionsRead viewRead = ReadViewOptions(optionsPath);
    if (const std::string said = ViewOptionsReadLine("quorvel", optionsPath, viewRead); !said.empty())
        std::cerr << said << std::flush;
    viewSaveFailureTold_ = viewRead.failed;
    loading_ = true; // the file's step is no change of the observer's: nothing to save
    SetNightBrightness(viewRead.options.nightBrightnessPercent);
    loading_ = false;
    place_.Offer(TPlaceSource::File, viewRead.options.latitudeDegrees);

    // The longitude is checked once the choices are loaded, then at every change.
    ConnectHandler(RadioGroup1, &TRadioGroup::Chosen, &TForm1::CheckLongitudeChoice);
    ConnectHandler(gpsd_, &TGpsdClient::StateChanged, &TForm1::CheckClock);
    connect(gpsd_, &TGpsdClient::FixChanged, this, [this] {
        RunReportingErrors(this, [this] {
            CheckLongitudeChoice();
            OfferLatitude(TPlaceSource::Gps, GpsLatitude());
        });
    });
    // A mount's news marks again what it may contradict, once its judgement changed.
    ConnectHandler(indi_, &TIndiClient::MountsChanged, &TForm1::MountsReported);
    CheckClock();
    CheckLongitudeChoice();
    // Without blocking: the answer, or none, comes through the event loop.
    gpsd_->SetAddress(sources.gpsd);
    indi_->SetAddress(sources.indi);
}

TMountObserver TForm1::MountObserver() const
{
    TMountObserver observer;
    const TObserverInputs inputs = ObserverInputs();
    observer.eastLongitude = EastLongitudeOf(inputs);
    observer.offsetHours = ObserverOffsetHours(inputs);
    observer.verdict = clockJudgement_.verdict;
    observer.clockReason = clockJudgement_.reason;
    // The observer's place from every witness but the mount itself.
    const TObserverPlace place =
        place_.PlaceAmong({TPlaceSource::Typed, TPlaceSource::Gps, TPlaceSource::CommandLine, TPlaceSource::File});
    observer.latitude = place.latitudeDegrees;
    observer.latitudeSource = MountObserverSourceName(place.latitudeSource);
    return observer;
}

bool TForm1::JudgeMounts()
{
    std::vector<TMountJudgement> judgements;
    std::optional<double> mountLatitude;
    if (!indi_->Mounts().empty()) {
        const TMountObserver observer = MountObserver();
        for (const TIndiMount& mount : indi_->Mounts()) {
            judgements.push_back(JudgeMount(mount.state, observer));
            // The first mount set for this place is a witness of its latitude.
            if (!mountLatitude)
                mountLatitude = MountWitnessLatitude(mount.state, observer.eastLongitude);
        }
    }
    const bool changed = judgements != mountJudgements_;
    mountJudgements_ = std::move(judgements);
    const bool placeChanged = place_.Candidate(TPlaceSource::Mount) != mountLatitude;
    OfferLatitude(TPlaceSource::Mount, mountLatitude);
    return changed || placeChanged;
}

void TForm1::MountsReported()
{
    if (!JudgeMounts())
        return;
    ShowClockMarks();
    ShowLongitudeMarks();
}

QString TForm1::MountTips(bool site) const
{
    QString tips;
    for (const TMountJudgement& j : mountJudgements_)
        if (site ? j.siteDiffers || j.siteAlert : j.timeDiffers || j.timeAlert)
            tips += (tips.isEmpty() ? QString() : QStringLiteral("\n")) + FromUtf8(j.tip);
    return tips;
}

bool TForm1::MountDiffers(bool site) const
{
    return std::any_of(mountJudgements_.begin(), mountJudgements_.end(),
                       [site](const TMountJudgement& j) { return site ? j.siteDiffers : j.timeDiffers; });
}

void TForm1::SetIndiAddress(std::optional<TIndiAddress> address)
{
    indi_->SetAddress(std::move(address));
    CheckClock();
    CheckLongitudeChoice();
}

void TForm1::AskToSetMounts()
{
    const auto tell = [this](const QString& text) {
        auto* box = new QMessageBox(QMessageBox::Information, QStringLiteral("Monture"), text, QMessageBox::Ok, this);
        box->setObjectName(QStringLiteral("MountBox"));
        box->setTextFormat(Qt::PlainText);
        box->setAttribute(Qt::WA_DeleteOnClose);
        box->open();
    };
    if (!indi_->Address()) {
        tell(QStringLiteral("Aucun serveur INDI n'est consulté (--indi=aucun)."));
        return;
    }
    const QString server = FromUtf8("serveur INDI " + IndiAddressText(*indi_->Address()));
    if (indi_->Link() != TIndiClient::TLink::Connected) {
        tell(QStringLiteral("Aucune monture : le %1 ne répond pas.").arg(server));
        return;
    }
    if (indi_->Mounts().empty()) {
        tell(QStringLiteral("Aucune monture connectée au %1.").arg(server));
        return;
    }
    std::vector<TMountPlanInput> mounts;
    for (const TIndiMount& mount : indi_->Mounts())
        mounts.push_back({mount.device, mount.state});
    const TMountPlan plan = PlanMountSetting(mounts, MountObserver(), zoneGuardOn_);
    if (plan.refused) {
        tell(FromUtf8(plan.refusal));
        return;
    }
    QString text = QStringLiteral("Envoyer à la monture (Entrée) ?");
    for (const std::string& line : plan.lines)
        text += QStringLiteral("\n\n") + FromUtf8(line);
    if (!plan.caution.empty())
        text += QStringLiteral("\n\n") + FromUtf8(plan.caution);
    auto* box =
        new QMessageBox(QMessageBox::Question, QStringLiteral("Régler la monture"), text, QMessageBox::Cancel, this);
    box->setObjectName(QStringLiteral("MountBox"));
    box->setTextFormat(Qt::PlainText);
    box->setAttribute(Qt::WA_DeleteOnClose);
    QPushButton* send = box->addButton(QStringLiteral("Envoyer"), QMessageBox::AcceptRole);
    box->setDefaultButton(send);
    box->button(QMessageBox::Cancel)->setText(QStringLiteral("Annuler"));
    // What was planned is sent, the time taken when Enter is pressed.
    connect(send, &QPushButton::clicked, this, [this, settings = plan.settings] {
        for (const TMountSetting& setting : settings)
            indi_->Send(MountSettingXml(setting, SystemClockMilliseconds()));
    });
    box->open();
}

std::optional<double> TForm1::GpsLatitude() const
{
    // The fix's latitude was judged where gpsd's line was read (ParseGpsdLine).
    return gpsd_->Fix() ? gpsd_->Fix()->latitudeDegrees : std::nullopt;
}

void TForm1::SetGpsdAddress(std::optional<TGpsdAddress> address)
{
    gpsd_->SetAddress(std::move(address));
    CheckClock();
}

void TForm1::CheckClock()
{
    clockJudgement_ = clockEvidence_.Judge(gpsd_->State());
    JudgeMounts();
    ShowClockMarks();
}

void TForm1::ShowClockMarks()
{
    // A mount in alert is said in the tooltip; only a difference turns the time red.
    const QString mountTips = MountTips(false);
    const bool wrong = clockJudgement_.verdict == TClockVerdict::Wrong || MountDiffers(false);
    QString tooltip = FromUtf8(ClockTooltip(clockJudgement_));
    if (!mountTips.isEmpty())
        tooltip += QStringLiteral("\n") + mountTips;
    Label1->setToolTip(tooltip);
    MarkWrong(Label1, wrong);
}

void TForm1::CheckLongitudeChoice()
{
    std::optional<double> gpsLongitude;
    if (gpsd_->Fix())
        gpsLongitude = gpsd_->Fix()->longitudeDegrees;
    const TObserverInputs inputs = ObserverInputs();
    const double chosen = (inputs.degrees + inputs.minutes / 60.0) * (inputs.eastWestIndex == 0 ? 1.0 : -1.0);
    longitudeCheck_ = CheckLongitude(chosen, gpsLongitude, ZoneOffsetOfItem(inputs.zoneIndex));
    JudgeMounts();
    ShowLongitudeMarks();
}

void TForm1::ShowLongitudeMarks()
{
    const QString mountTips = MountTips(true);
    longitudeFlagged_ = longitudeCheck_.on || MountDiffers(true);
    QString tooltip = FromUtf8(longitudeCheck_.tooltip);
    if (!mountTips.isEmpty())
        tooltip += (tooltip.isEmpty() ? QString() : QStringLiteral("\n")) + mountTips;
    RadioGroup1->setToolTip(tooltip);
    const auto joined = [&tooltip](const TEditMark& mark) {
        if (!mark.shown)
            return tooltip;
        const QString own = FromUtf8(mark.shown->reason);
        return tooltip.isEmpty() ? own : own + QStringLiteral("\n") + tooltip;
    };
    LabeledEdit1->setToolTip(joined(degreesMark_));
    LabeledEdit2->setToolTip(joined(minutesMark_));
    MarkWrong(RadioGroup1, longitudeFlagged_);
}

std::vector<TWarning> TForm1::Warnings() const
{
    std::vector<TWarning> warnings;
    for (const std::optional<TWarning>& warning :
         {ClockWarning(clockJudgement_), ZoneGuardWarning(zoneGuard_), LongitudeWarning(longitudeCheck_),
          degreesMark_.shown, minutesMark_.shown})
        if (warning)
            warnings.push_back(*warning);
    for (const TMountJudgement& judgement : mountJudgements_)
        if (const std::optional<TWarning> warning = MountWarning(judgement))
            warnings.push_back(*warning);
    return warnings;
}

void TForm1::TakeGpsLongitude()
{
    if (!gpsd_->Fix() || !gpsd_->Fix()->longitudeDegrees)
        return;
    const TLongitudeChoice choice = LongitudeChoiceOf(*gpsd_->Fix()->longitudeDegrees);
    // The GPS's longitude is no refused typing: the marks go with it, also where the
    // edit already held the same text (no change to run the rule again).
    for (TEditMark* mark : {&degreesMark_, &minutesMark_})
        mark->replaced = false;
    LabeledEdit1->setText(QString::number(choice.degrees));
    LabeledEdit2->setText(QString::number(choice.minutes));
    UpdateEditMark(LabeledEdit1, degreesMark_, degrees_, true);
    UpdateEditMark(LabeledEdit2, minutesMark_, minutes_, false);
    RadioGroup1->SetItemIndex(choice.eastWestIndex);
    CheckLongitudeChoice();
    Timer2->start(); // the observer's choice, saved as any other
    NoteChoice();
}

TForm1::~TForm1()
{
    // QWidget's destructor, which runs after this one, hides the window; a selector
    // whose text is being edited then loses the focus and reports a choice. No
    // handler of this class may run by then: its members are gone.
    for (QWidget* control :
         std::initializer_list<QWidget*>{ComboBox1, ComboBox1->lineEdit(), ComboBox2, ComboBox2->lineEdit(),
                                         LabeledEdit1, LabeledEdit2, RadioGroup1})
        control->blockSignals(true);
    if (Form1 == this)
        Form1 = nullptr;
    // The night pointer is the application's: it goes with the window that showed it.
    if (NightVision())
        ShowNightPointer(false);
}

void TForm1::BuildLayout()
{
    setWindowTitle(QStringLiteral("Heure Sidérale / Brannoc"));
    const QFont font = WindowFont();
    setFont(font);
    fontFamilies_ = font.families();
    fontPixelSize_ = font.pixelSize();
    largePixelSize_ = FontWithCellHeight(font, 22).pixelSize();
    // The sheet works over this style, for the window and everything in it.
    setStyle(WindowStyle());
    setStyleSheet(StyleSheet(false));
    setBackgroundRole(QPalette::Button); // the system's button-face colour
    setAutoFillBackground(true);
    resize(kMinimumClientWidth, kMinimumClientHeight);
    // Placed inside the screen before it is first shown, with the frame the layout
    // counts on: on a slow machine the window manager may frame the window seconds
    // later, and until then it stands where it was mapped.
    move(OuterCorner(QSize(kOuterWidth, kOuterHeight)));

    GroupBox1 = Named(new QGroupBox(QStringLiteral("Heure/Date"), this), "GroupBox1");
    GroupBox1->setGeometry(8, 0, 129, 105);
    Label2 = DisplayLabel(GroupBox1, "Label2", 8, 60);
    Label1 = DisplayLabel(GroupBox1, "Label1", 8, 20);
    Label3 = DisplayLabel(GroupBox1, "Label3", 8, 40);
    Label7 = DisplayLabel(GroupBox1, "Label7", 8, 80);

    GroupBox2 = Named(new QGroupBox(QStringLiteral("Paramètres"), this), "GroupBox2");
    GroupBox2->setGeometry(144, 0, 161, 105);
    Label4 = Named(new QLabel(QStringLiteral("fuseau horaire"), GroupBox2), "Label4");
    Label4->setGeometry(8, 12, 70, 13);
    Label5 = Named(new QLabel(QStringLiteral("heure d'été"), GroupBox2), "Label5");
    Label5->setGeometry(88, 12, 55, 13);

    ComboBox1 = Named(new TComboBox(kZoneItems, GroupBox2), "ComboBox1");
    ComboBox1->setGeometry(8, 26, 65, 21);
    ComboBox1->SetUnselectedText(QStringLiteral("-12"));
    ComboBox2 = Named(new TComboBox(kSummerItems, GroupBox2), "ComboBox2");
    ComboBox2->setGeometry(88, 26, 65, 21);
    ComboBox2->SetItemIndex(kSummerIndexAtCreation);

    LabeledEdit1 = Named(new TLabeledEdit(QStringLiteral("°"), GroupBox2), "LabeledEdit1");
    LabeledEdit1->setPlaceholderText(QStringLiteral("°"));
    LabeledEdit1->Place(8, 64, 33, 21);
    LabeledEdit1->EditLabel()->setObjectName(QStringLiteral("LabeledEdit1Label"));
    LabeledEdit2 = Named(new TLabeledEdit(QStringLiteral("'"), GroupBox2), "LabeledEdit2");
    LabeledEdit2->Place(48, 64, 33, 21);
    LabeledEdit2->setPlaceholderText(QStringLiteral("′"));
    LabeledEdit2->EditLabel()->setObjectName(QStringLiteral("LabeledEdit2Label"));
    // After the selectors' own handling of the same signals, which comes first.
    for (TComboBox* selector : {ComboBox1, ComboBox2}) {
        ConnectHandler(selector, &QComboBox::activated, &TForm1::CheckZoneGuard);
        ConnectHandler(selector->lineEdit(), &QLineEdit::textEdited, &TForm1::CheckZoneGuard);
    }
    ConnectHandler(LabeledEdit1, &QLineEdit::textChanged, &TForm1::LabeledEdit1Change);
    ConnectHandler(LabeledEdit2, &QLineEdit::textChanged, &TForm1::LabeledEdit2Change);

    RadioGroup1 = Named(new TRadioGroup(QStringLiteral("est/ouest"), kEastWestItems, GroupBox2), "RadioGroup1");
    RadioGroup1->setGeometry(88, 56, 65, 45);
    RadioGroup1->SetItemIndex(kEastWestIndexAtCreation);

    GroupBox3 = Named(new QGroupBox(QStringLiteral("Heure Sidérale locale"), this), "GroupBox3");
    GroupBox3->setGeometry(312, 0, 161, 49);
    Label6 = DisplayLabel(GroupBox3, "Label6", 8, 18);
    GroupBox4 = Named(new QGroupBox(QStringLiteral("Angle Horaire"), this), "GroupBox4");
    GroupBox4->setGeometry(312, 56, 161, 49);
    Label8 = DisplayLabel(GroupBox4, "Label8", 8, 18);

    setTabOrder(GroupBox1, GroupBox2);
    setTabOrder(ComboBox1, ComboBox2);
    setTabOrder(ComboBox2, LabeledEdit1);
    setTabOrder(LabeledEdit1, LabeledEdit2);
    setTabOrder(LabeledEdit2, RadioGroup1);

    // The polar-scope view also opens with a double click on the hour angle it enlarges.
    Label8->installEventFilter(this);
    GroupBox4->installEventFilter(this);
    WireKeys(this);
    connect(NightLook(), &TNightLook::BrightnessChanged, this, &TForm1::FollowNightBrightness);
}

void TForm1::WireKeys(QWidget* window)
{
    // One set of keys for the clock and the view: the observer at the polar scope has
    // the view's focus and must not click the bright clock. Each works anywhere in
    // its window, also while typing in an edit or a selector.
    const auto key = [this, window](QKeyCombination keys, const char* name, auto action) {
        auto* shortcut = new QShortcut(QKeySequence(keys), window);
        shortcut->setObjectName(QString::fromLatin1(name));
        connect(shortcut, &QShortcut::activated, this, [this, action] { RunReportingErrors(this, action); });
        return shortcut;
    };
    key(Qt::CTRL | Qt::Key_N, "NightVisionShortcut", [this] { SetNightVision(!NightVision()); });
    key(Qt::CTRL | Qt::Key_R, "PolarViewShortcut", [this] { TogglePolarView(); });
    key(Qt::CTRL | Qt::Key_M, "SetMountsShortcut", [this] { AskToSetMounts(); });
    key(Qt::CTRL | Qt::Key_G, "TakeGpsLongitudeShortcut", [this] { TakeGpsLongitude(); });
    key(Qt::Key_F11, "FullScreenShortcut", [this] { ToggleViewFullScreen(); });
    // Échap only while the view fills the screen: otherwise the key stays the
    // controls' and the boxes'.
    QShortcut* leave = key(Qt::Key_Escape, "LeaveFullScreenShortcut", [this] {
        if (polarView_ && polarView_->isFullScreen())
            polarView_->showNormal();
    });
    leave->setEnabled(polarView_ && polarView_->isFullScreen());
    escapeKeys_ << leave;
    // Ctrl+moins dims, Ctrl+plus brightens; Ctrl+= too, the plus key's own place on
    // keyboards where plus needs Shift. Enabled only by night: by day the keys reach
    // the controls as before.
    for (QShortcut* step : {key(Qt::CTRL | Qt::Key_Minus, "NightDimmerShortcut", DimNight),
                            key(Qt::CTRL | Qt::Key_Plus, "NightBrighterShortcut", BrightenNight),
                            key(Qt::CTRL | Qt::Key_Equal, "NightBrighterEqualShortcut", BrightenNight)}) {
        step->setEnabled(NightVision());
        nightKeys_ << step;
    }
}

void TForm1::TogglePolarView()
{
    if (polarView_ && polarView_->isVisible()) {
        polarView_->close();
        activateWindow();
    } else {
        OpenPolarView();
    }
}

void TForm1::ToggleViewFullScreen()
{
    if (polarView_ && polarView_->isVisible() && polarView_->isFullScreen()) {
        polarView_->showNormal();
        return;
    }
    OpenPolarView();
    if (polarView_) {
        polarView_->showFullScreen();
        polarView_->activateWindow();
    }
}

void TForm1::FollowNightBrightness()
{
    // The step is the observer's choice: kept in the options file, through the view
    // when it is open (it saves its choices itself), else at once.
    // The file's own step, taken at start (loading_), is no change.
    if (!loading_) {
        viewChanges_.nightBrightnessPercent = NightBrightness();
        if (polarView_) {
            polarView_->KeepNightBrightness(NightBrightness());
        } else {
            const TSaveOutcome outcome =
                PendingSaves().SaveNow(TPendingFile::ViewOptions, [path = ViewOptionsPath(settingsPath_), this] {
                    return SaveViewOptionChanges(path, viewChanges_);
                });
            ReportSaveOutcome(outcome, viewSaveFailureTold_);
        }
    }
    if (!NightVision())
        return;
    // The sheet and the palettes are built at the step now: the window and its
    // followers take them again.
    SwitchLook(this, true, StyleSheet(true));
    ShowNightPointer(true);
}

bool TForm1::eventFilter(QObject* watched, QEvent* event)
{
    if (event->type() == QEvent::MouseButtonDblClick && (watched == Label8 || watched == GroupBox4)) {
        OpenPolarView();
        return true;
    }
    if (event->type() == QEvent::WindowStateChange && watched == polarView_) {
        for (QShortcut* leave : escapeKeys_)
            leave->setEnabled(polarView_->isFullScreen());
    }
    return QWidget::eventFilter(watched, event);
}

void TForm1::OpenPolarView()
{
    if (!placed_) {
        viewWaitsForPlace_ = true;
        return;
    }
    if (!polarView_) {
        polarView_ = new TPolarView(
            this,
            [this] {
                return TPolarViewInputs{clock_(), ObserverInputs(), localeForms_.decimalSeparator, Warnings()};
            },
            place_, ViewOptionsPath(settingsPath_), viewChanges_,
            [this](const TSaveOutcome& outcome) { ReportSaveOutcome(outcome, viewSaveFailureTold_); });
        FollowLook(polarView_, this);
        WireKeys(polarView_);
        polarView_->installEventFilter(this); // its full screen enables Échap
        polarView_->PlaceBesideClock(this, [this] {
            return QRect(GroupBox3->mapToGlobal(QPoint(0, 0)),
                         GroupBox4->mapToGlobal(QPoint(GroupBox4->width(), GroupBox4->height())));
        });
    }
    polarView_->show();
    polarView_->raise();
    polarView_->activateWindow();
}

void TForm1::OfferLatitude(TPlaceSource source, std::optional<double> latitudeDegrees)
{
    if (place_.Offer(source, latitudeDegrees) && polarView_)
        polarView_->PlaceChanged();
}

QString TForm1::StyleSheet(bool night) const
{
    return night ? NightStyleSheet(fontFamilies_, fontPixelSize_, largePixelSize_)
                 : DayStyleSheet(fontFamilies_, fontPixelSize_, largePixelSize_);
}

void TForm1::SetNightVision(bool on)
{
    if (on == NightVision())
        return;
    SwitchLook(this, on, StyleSheet(on));
    ShowNightPointer(on);
    for (QShortcut* key : nightKeys_)
        key->setEnabled(on);
}

bool TForm1::NightVision() const
{
    return IsNight(this);
}

void TForm1::SetClock(std::function<TClockReading()> clock)
{
    clock_ = std::move(clock);
}

void TForm1::SetZoneOffsetsSource(std::function<TZoneOffsets()> zoneOffsets)
{
    zoneOffsets_ = std::move(zoneOffsets);
    CheckZoneGuard();
}

void TForm1::CheckZoneGuard()
{
    zoneGuard_ = CheckZoneChoice(zoneOffsets_(), ComboBox1->ItemIndex(), ComboBox2->ItemIndex());
    const TZoneGuard& guard = zoneGuard_;
    const QString tooltip = QString::fromStdString(guard.tooltip);
    for (QLabel* caption : {Label4, Label5}) {
        caption->setToolTip(tooltip);
        MarkWrong(caption, guard.on);
    }
    zoneGuardOn_ = guard.on;
    // The zone's meridian is what a longitude without GPS is held against.
    CheckLongitudeChoice();
}

void TForm1::ReadLocaleForms()
{
    localeForms_ = LocaleFormsFrom(QLocale());
}

void TForm1::ShowText(QLabel* label, const std::string& text, std::string& shown)
{
    // Nine ticks in ten fall within the second already shown: nothing to convert,
    // set or measure.
    if (text == shown)
        return;
    shown = text;
    label->setText(QString::fromStdString(text));
    label->adjustSize();
}

TObserverInputs TForm1::ObserverInputs() const
{
    TObserverInputs inputs;
    inputs.zoneIndex = ComboBox1->ItemIndex();
    inputs.summerIndex = ComboBox2->ItemIndex();
    inputs.eastWestIndex = RadioGroup1->ItemIndex();
    inputs.degrees = degrees_;
    inputs.minutes = minutes_;
    return inputs;
}

void TForm1::Timer1Timer()
{
    const TClockReading reading = clock_();
    if (reading.minute != zoneGuardMinute_) {
        zoneGuardMinute_ = reading.minute;
        CheckZoneGuard();
        CheckClock();
    }
    THourMinuteSecond hourAngle;
    const TTickTexts texts = ComputeTick(reading, localeForms_, ObserverInputs(), &hourAngle);
    ShowText(Label1, texts.localTimeLine, shownTexts_.localTimeLine);
    ShowText(Label3, texts.universalTimeLine, shownTexts_.universalTimeLine);
    ShowText(Label2, texts.dateLine, shownTexts_.dateLine);
    ShowText(Label7, texts.julianDayLine, shownTexts_.julianDayLine);
    ShowText(Label6, texts.siderealTime, shownTexts_.siderealTime);
    ShowText(Label8, texts.hourAngle, shownTexts_.hourAngle);
    shownHourAngle_ = hourAngle;
}

void TForm1::Timer2Timer()
{
    SaveChoices();
}

void TForm1::LabeledEdit1Change()
{
    LongitudeEditChange(LabeledEdit1, degrees_);
    UpdateEditMark(LabeledEdit1, degreesMark_, degrees_, true);
    CheckLongitudeChoice();
}

void TForm1::LabeledEdit2Change()
{
    LongitudeEditChange(LabeledEdit2, minutes_);
    UpdateEditMark(LabeledEdit2, minutesMark_, minutes_, false);
    CheckLongitudeChoice();
}

void TForm1::LongitudeEditChange(TLabeledEdit* edit, std::int32_t& value)
{
    const std::string typed = edit->text().toStdString();
    const TEditRule rule = ApplyEditRule(typed);
    value = rule.value;
    TEditMark& mark = edit == LabeledEdit1 ? degreesMark_ : minutesMark_;
    if (rule.replaceByZero) {
        // What the observer typed stays marked until they type a text that parses as
        // typed, or empty the edit; the file's own texts are no typing.
        if (typed.empty()) {
            mark.replaced = false;
            mark.typed.clear();
        } else if (!loading_) {
            // Typing on after a replacement: the tooltip quotes all the observer typed.
            mark.typed = mark.replaced ? TypedSinceReplacement(mark.typed, typed) : typed;
            mark.typedBeforeZero = mark.typed;
            mark.replaced = true;
        }
        edit->setText(QString::fromUtf8(kEditReplacementText.data(), kEditReplacementText.size()));
    } else if (mark.replaced) {
        // Digits typed on around the "0" ("2." then "35" reads "035") are still the
        // refused text; a text typed afresh that parses clears the mark.
        if (ContinuesReplacement(typed)) {
            mark.typed = TypedSinceReplacement(mark.typedBeforeZero, typed);
        } else {
            mark.replaced = false;
            mark.typed.clear();
        }
    }
}

void TForm1::UpdateEditMark(TLabeledEdit* edit, TEditMark& mark, std::int32_t value, bool degrees)
{
    mark.shown = mark.replaced ? ReplacedTextWarning(mark.typed, value, degrees) : OutOfRangeWarning(value, degrees);
    MarkWrong(edit, mark.shown.has_value());
}

void TForm1::FormCreate()
{
    // A load that stops on an error has still read the lines before it: the controls
    // take those, and the error is reported once the window is on screen. A settings
    // path that names no plain file (a folder, a pipe, a loop of links) is reported too.
    const bool fileThere = SettingsFileExists(settingsPath_);
    const TSettingsRead read = fileThere ? LoadSettings(settingsPath_) : TSettingsRead();
    const std::optional<TSettingsError> error = fileThere ? read.error : SettingsPathProblem(settingsPath_);
    TObserverChoices start = ChoicesAfterLoad(read);
    if (!fileThere && !error) {
        // The first start: the computer's zone and summer time at this instant, which
        // the save at close then keeps.
        const TZoneOffsets offsets = zoneOffsets_();
        const TZoneChoice choice = ZoneChoiceOf(offsets.utcOffsetSeconds, offsets.daylightSeconds);
        start.zoneIndex = choice.zoneIndex;
        start.summerIndex = choice.summerIndex;
    }
    // Setting a different text runs the edit's change handling at once; the file's
    // own texts are no typing of the observer's.
    loading_ = true;
    LabeledEdit1->setText(QString::fromStdString(start.degreesText));
    LabeledEdit2->setText(QString::fromStdString(start.minutesText));
    loading_ = false;
    RadioGroup1->SetItemIndex(start.eastWestIndex);
    ComboBox1->SetItemIndex(start.zoneIndex);
    ComboBox2->SetItemIndex(start.summerIndex);
    CheckZoneGuard();
    if (error) {
        // A fifth line that is no integer is repaired by the next save; a file that
        // could not be read is kept until the observer makes a choice.
        keepUnreadFile_ = error->inOutCode != 0;
        pendingError_ = QString::fromStdString(SettingsErrorText(*error, settingsPath_));
    }
}

void TForm1::FormClose()
{
    Timer1->stop();
    SaveSettingsOnce();
    QCoreApplication::quit();
}

void TForm1::SaveSettingsOnce()
{
    // The view's choices waiting for their save go to their own file.
    if (polarView_)
        polarView_->SaveOptionsIfPending();
    // Again only for choices made since (after the end of a session that went on).
    if (settingsSaved_ && !Timer2->isActive())
        return;
    settingsSaved_ = true;
    Timer2->stop(); // this save has the latest choices
    SaveChoices();
}

TSettingsValues TForm1::CurrentValues() const
{
    TSettingsValues values;
    values.zoneIndex = ComboBox1->ItemIndex();
    values.summerIndex = ComboBox2->ItemIndex();
    values.degreesText = LabeledEdit1->text().toStdString();
    values.minutesText = LabeledEdit2->text().toStdString();
    values.eastWestIndex = RadioGroup1->ItemIndex();
    return values;
}

void TForm1::NoteChoice()
{
    keepUnreadFile_ = false;
    PendingSaves().Keep(
        TPendingFile::Settings, [path = settingsPath_, values = CurrentValues()] { return SaveSettings(path, values); },
        std::chrono::milliseconds(kChoicesStillMilliseconds));
}

void TForm1::SaveChoices()
{
    if (keepUnreadFile_)
        return;
    // Saved, or its failure told: nothing more waits for the way out.
    const TSaveOutcome outcome =
        PendingSaves().SaveNow(TPendingFile::Settings, [this] { return SaveSettings(settingsPath_, CurrentValues()); });
    ReportSaveOutcome(outcome, saveFailureTold_);
}

void TForm1::ReportSaveOutcome(const TSaveOutcome& outcome, bool& told)
{
    if (outcome.ok) {
        told = false;
        return;
    }
    if (told)
        return;
    told = true;
    std::cerr << SaveFailureLine("quorvel", outcome) << std::flush;
    if (!quitting_)
        ShowErrorReport(this, QString::fromStdString(SaveFailureText(outcome)));
}

void TForm1::closeEvent(QCloseEvent* event)
{
    RunReportingErrors(this, [this] { FormClose(); });
    event->accept();
}

void TForm1::changeEvent(QEvent* event)
{
    // The locale's forms are read once, and again only when the locale changes.
    if (event->type() == QEvent::LocaleChange)
        ReadLocaleForms();
    QWidget::changeEvent(event);
}

void TForm1::showEvent(QShowEvent* event)
{
    QWidget::showEvent(event);
    if (!frameFitted_) {
        frameFitted_ = true;
        QTimer::singleShot(0, this, [this] {
            WaitForFrame(
                this, kFrameWaitMs, [this] { return frameGeometry().height() != height(); },
                [this] { FitOuterFrame(); });
        });
    }
    if (!pendingError_.isEmpty()) {
        const QString message = pendingError_;
        pendingError_.clear();
        QTimer::singleShot(0, this, [this, message] { ShowErrorReport(this, message); });
    }
}

QPoint TForm1::OuterCorner(const QSize& outerSize) const
{
    const QRect outer(QPoint(kOuterLeft, kOuterTop), outerSize);
    const QScreen* screen = QGuiApplication::screenAt(outer.topLeft());
    if (screen == nullptr)
        screen = this->screen();
    return screen != nullptr ? PlaceInside(outer, screen->availableGeometry()) : outer.topLeft();
}

void TForm1::FitInside(int frameWidth, int frameHeight)
{
    resize(std::max(kOuterWidth - frameWidth, kMinimumClientWidth),
           std::max(kOuterHeight - frameHeight, kMinimumClientHeight));
    move(OuterCorner(QSize(width() + frameWidth, height() + frameHeight)));
}

void TForm1::FitLateFrame(int attemptsLeft)
{
    const int frameHeight = frameGeometry().height() - height();
    if (frameHeight != 0)
        FitInside(frameGeometry().width() - width(), frameHeight);
    else if (attemptsLeft > 0)
        QTimer::singleShot(kLateFrameIntervalMs, this, [this, attemptsLeft] { FitLateFrame(attemptsLeft - 1); });
}

void TForm1::FitOuterFrame()
{
    // The outer frame is 486 x 146 at 643, 229 where the window system's frame leaves
    // room for the controls. Qt sizes the client area and learns the frame's extent
    // only once the window manager has framed the window: this runs once it has, or
    // after kFrameWaitMs without a frame.
    const int frameWidth = frameGeometry().width() - width();
    const int frameHeight = frameGeometry().height() - height();
    FitInside(frameWidth, frameHeight);
    if (frameHeight == 0)
        QTimer::singleShot(kLateFrameIntervalMs, this, [this] { FitLateFrame(kLateFrameAttempts); });
    placed_ = true;
    if (viewWaitsForPlace_) {
        viewWaitsForPlace_ = false;
        QTimer::singleShot(0, this, [this] { OpenPolarView(); });
    }
}
