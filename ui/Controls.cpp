/*
 * Builds the window's selector, captioned edit and radio group on Qt's widgets, and keeps changes
 * by the observer apart from changes by the program. Chosen() is fed only from Qt signals that
 * user action raises (textEdited, activated, idClicked), so the setters here never emit it. The
 * selector keeps its own item index beside Qt's, because typed text moves only the former.
 */
#include "Controls.h"

#include "Look.h"
#include "ObserverChoices.h"

#include <QButtonGroup>
#include <QLabel>
#include <QRadioButton>

TComboBox::TComboBox(std::span<const std::string_view> items, QWidget* parent)
    : QComboBox(parent)
    , items_(items)
{
    // Must come first: a selector that is not editable has no line edit, and the completer, the
    // caret and the textEdited connection below all need one.
    setEditable(true);
    setInsertPolicy(QComboBox::NoInsert);
    // No inline completion: the selected item must follow the typed text exactly.
    setCompleter(nullptr);
    PaintCaretByNight(lineEdit());
    for (const std::string_view item : items)
        addItem(QString::fromUtf8(item.data(), static_cast<qsizetype>(item.size())));
    // Qt makes the first item added the current one, so this is 0, or -1 for an empty list.
    itemIndex_ = currentIndex();
    connect(lineEdit(), &QLineEdit::textEdited, this, &TComboBox::OnTextEdited);
    connect(this, &QComboBox::activated, this, &TComboBox::OnActivated);
}

void TComboBox::SetItemIndex(int index)
{
    const int selected = SelectorIndexAfterSetting(itemIndex_, index, count());
    // Returning here also leaves the shown text alone, such as typed text that matches no item.
    if (selected == itemIndex_)
        return;
    itemIndex_ = selected;
    setCurrentIndex(selected);
}

void TComboBox::SetUnselectedText(const QString& text)
{
    itemIndex_ = -1;
    setCurrentIndex(-1);
    // After setCurrentIndex(-1), which empties the edit.
    setEditText(text);
}

void TComboBox::OnTextEdited(const QString& text)
{
    itemIndex_ = ItemOfText(items_, text.toStdString());
    emit Chosen();
}

void TComboBox::OnActivated(int index)
{
    // Qt sends activated even when the item picked is already its current one, so picking it after
    // typing something else selects it again.
    itemIndex_ = index;
    emit Chosen();
}

TLabeledEdit::TLabeledEdit(const QString& caption, QWidget* parent)
    : QLineEdit(parent)
    , editLabel_(new QLabel(caption, parent))
{
    connect(this, &QLineEdit::textEdited, this, &TLabeledEdit::Chosen);
    PaintCaretByNight(this);
}

void TLabeledEdit::Place(int left, int top, int width, int height)
{
    setGeometry(left, top, width, height);
    editLabel_->adjustSize();
    // With top 40 and a label 13 pixels high, the label starts at 24 and ends 3 pixels above the
    // edit.
    editLabel_->move(left, top - 3 - editLabel_->height());
}

TRadioGroup::TRadioGroup(const QString& caption, std::span<const std::string_view> items, QWidget* parent)
    : QGroupBox(caption, parent)
    , buttons_(new QButtonGroup(this))
{
    int top = 14;
    for (int i = 0; i < static_cast<int>(items.size()); ++i) {
        const std::string_view item = items[static_cast<std::size_t>(i)];
        auto* button = new QRadioButton(QString::fromUtf8(item.data(), static_cast<qsizetype>(item.size())), this);
        button->setObjectName(QStringLiteral("RadioGroup1Item%1").arg(i));
        button->move(8, top);
        button->adjustSize();
        top += 14;
        // The button's id is its item index, which is what checkedId() and button() work with.
        buttons_->addButton(button, i);
    }
    connect(buttons_, &QButtonGroup::idClicked, this, &TRadioGroup::Chosen);
}

int TRadioGroup::ItemIndex() const
{
    return buttons_->checkedId(); // -1 when none
}

void TRadioGroup::SetItemIndex(int index)
{
    index = RadioIndexAfterSetting(index, static_cast<int>(buttons_->buttons().size()));
    // Also guards the branch below: past this test a negative index means that some button is
    // checked, so checkedButton() is not null.
    if (index == ItemIndex())
        return;
    if (index < 0) {
        // An exclusive group cannot uncheck its checked button directly.
        buttons_->setExclusive(false);
        buttons_->checkedButton()->setChecked(false);
        buttons_->setExclusive(true);
        return;
    }
    buttons_->button(index)->setChecked(true);
}
