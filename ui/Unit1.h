#pragma once

// The clock's only window: the observer's choices on the left, the six texts of
// every tick around them. It wires the controls to the computation and the settings
// file and does nothing else.

#include "ClockFields.h"
#include "Settings.h"
#include "Tick.h"

#include <QWidget>

#include <functional>
#include <string>

class QGroupBox;
class QLabel;
class QTimer;
class TComboBox;
class TLabeledEdit;
class TRadioGroup;

class TForm1 : public QWidget, private ISettingsControls {
    Q_OBJECT
public:
    // settingsPath: where the choices are kept; empty means beside the executable.
    explicit TForm1(const QString& settingsPath = QString(), QWidget* parent = nullptr);
    ~TForm1() override;

    // The clock a tick reads; the computer's local clock unless a test sets another.
    void SetClock(std::function<TClockReading()> clock);

    // Saves the choices once for the run, whichever way the run ends (the close box,
    // the end of the desktop session, a termination request).
    void SaveSettingsOnce();

    QGroupBox* GroupBox1;
    QLabel* Label2;
    QLabel* Label1;
    QLabel* Label3;
    QLabel* Label7;
    QGroupBox* GroupBox2;
    QLabel* Label4;
    QLabel* Label5;
    TComboBox* ComboBox1;
    TComboBox* ComboBox2;
    TLabeledEdit* LabeledEdit1;
    TLabeledEdit* LabeledEdit2;
    TRadioGroup* RadioGroup1;
    QGroupBox* GroupBox3;
    QLabel* Label6;
    QGroupBox* GroupBox4;
    QLabel* Label8;
    QTimer* Timer1;

    // Handlers.
    void Timer1Timer();
    void LabeledEdit1Change();
    void LabeledEdit2Change();
    void FormCreate();
    void FormClose();

    std::int32_t Degrees() const { return degrees_; }
    std::int32_t Minutes() const { return minutes_; }

protected:
    void closeEvent(QCloseEvent* event) override;
    void changeEvent(QEvent* event) override;
    void showEvent(QShowEvent* event) override;

private:
    void BuildLayout();
    void FitOuterFrame(int attemptsLeft);
    void ReadLocaleForms();
    void ApplySelectorsAndStyles();
    // Sets the label when `text` differs from `shown`, its text as last set.
    void ShowText(QLabel* label, const std::string& text, std::string& shown);

    // ISettingsControls: the load writes straight into the controls.
    void SetDegreesText(const std::string& text) override;
    void SetMinutesText(const std::string& text) override;
    void SetEastWestIndex(std::int32_t index) override;

    // State of the unit for the whole run.
    std::int32_t degrees_ = 0;
    std::int32_t minutes_ = 0;
    std::int32_t zoneOffset_ = -12;
    std::int32_t summerIndex_ = 0;
    std::string settingsPath_;

    TLocaleForms localeForms_;
    TTickTexts shownTexts_; // what the six labels show, empty before the first tick
    std::function<TClockReading()> clock_;
    QString pendingError_; // reported once the window is on screen
    bool settingsSaved_ = false;
    bool frameFitted_ = false;
};

// The program's main window.
extern TForm1* Form1;
