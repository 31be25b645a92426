#include "Controls.h"

#include <QButtonGroup>
#include <QLabel>
#include <QRadioButton>

#include <algorithm>

TComboBox::TComboBox(const QStringList& items, QWidget* parent) : QComboBox(parent)
{
    setEditable(true);
    setInsertPolicy(QComboBox::NoInsert);
    // No inline completion: the selected item must follow the typed text exactly.
    setCompleter(nullptr);
    addItems(items);
    itemIndex_ = currentIndex();
    connect(lineEdit(), &QLineEdit::textEdited, this, &TComboBox::OnTextEdited);
    connect(this, &QComboBox::activated, this, &TComboBox::OnActivated);
}

void TComboBox::SetItemIndex(int index)
{
    // -1 asks for "no item", which an editable selector already shows whenever its text
    // matches none: the selection is left as it was.
    if (index == itemIndex_ || index == -1)
        return;
    if (index >= 0 && index < count()) {
        itemIndex_ = index;
        setCurrentIndex(index);
    } else {
        itemIndex_ = -1;
        setCurrentIndex(-1);
    }
}

void TComboBox::SetUnselectedText(const QString& text)
{
    itemIndex_ = -1;
    setCurrentIndex(-1);
    setEditText(text);
}

void TComboBox::OnTextEdited(const QString& text)
{
    itemIndex_ = findText(text, Qt::MatchExactly | Qt::MatchCaseSensitive);
}

void TComboBox::OnActivated(int index)
{
    itemIndex_ = index;
}

TLabeledEdit::TLabeledEdit(const QString& caption, QWidget* parent)
    : QLineEdit(parent), editLabel_(new QLabel(caption, parent))
{
}

void TLabeledEdit::Place(int left, int top, int width, int height)
{
    setGeometry(left, top, width, height);
    editLabel_->adjustSize();
    editLabel_->move(left, top - 3 - editLabel_->height());
}

TRadioGroup::TRadioGroup(const QString& caption, const QStringList& items, QWidget* parent)
    : QGroupBox(caption, parent), buttons_(new QButtonGroup(this))
{
    int top = 14;
    for (int i = 0; i < items.size(); ++i) {
        auto* button = new QRadioButton(items[i], this);
        button->setObjectName(QStringLiteral("RadioGroup1Item%1").arg(i));
        button->move(8, top);
        button->adjustSize();
        top += 14;
        buttons_->addButton(button, i);
    }
}

int TRadioGroup::ItemIndex() const
{
    return buttons_->checkedId(); // -1 when none
}

void TRadioGroup::SetItemIndex(int index)
{
    index = std::clamp(index, -1, static_cast<int>(buttons_->buttons().size()) - 1);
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
