#pragma once

// The three controls whose behaviour the window relies on beyond Qt's defaults:
// a drop-down selector whose selected item follows exactly what is chosen or typed,
// a single-line edit with a caption label above it, and a group of radio buttons
// addressed by item index. Each says through Chosen() when the observer changes it
// (typing, picking, clicking, pasting), never when the program does.

#include <QComboBox>
#include <QGroupBox>
#include <QLineEdit>

#include <span>
#include <string_view>

class QButtonGroup;
class QLabel;

// Editable selector over a list of items that outlives it. ItemIndex() is the
// selected item, -1 when none: choosing an item from the list (click, keys, wheel)
// selects it; typed text selects by ItemOfText, and stays shown while it selects none;
// typed text is never added as an item; SetItemIndex follows SelectorIndexAfterSetting.
class TComboBox : public QComboBox {
    Q_OBJECT
public:
    TComboBox(std::span<const std::string_view> items, QWidget* parent);

    int ItemIndex() const { return itemIndex_; }
    void SetItemIndex(int index);
    // Stored start state: text shown with no item selected.
    void SetUnselectedText(const QString& text);

signals:
    void Chosen();

private:
    void OnTextEdited(const QString& text);
    void OnActivated(int index);

    std::span<const std::string_view> items_;
    int itemIndex_ = -1;
};

// Single-line edit with its label 3 pixels above it, left edges aligned. The
// textChanged signal is the change event: once per change the user makes and,
// synchronously, when the program sets a different text; never for the same text.
class TLabeledEdit : public QLineEdit {
    Q_OBJECT
public:
    TLabeledEdit(const QString& caption, QWidget* parent);

    // Places the edit and keeps its label above it.
    void Place(int left, int top, int width, int height);
    QLabel* EditLabel() const { return editLabel_; }

signals:
    void Chosen();

private:
    QLabel* editLabel_;
};

// Group of radio buttons; ItemIndex() is the checked item, -1 when none.
// SetItemIndex follows RadioIndexAfterSetting; -1 leaves no button checked.
class TRadioGroup : public QGroupBox {
    Q_OBJECT
public:
    TRadioGroup(const QString& caption, std::span<const std::string_view> items, QWidget* parent);

    int ItemIndex() const;
    void SetItemIndex(int index);

signals:
    void Chosen();

private:
    QButtonGroup* buttons_;
};
