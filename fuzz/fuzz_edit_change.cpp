// Fuzz target: the longitude edits' change rule, over arbitrary text set by the
// program, pasted or typed. Whatever reaches an edit, it must end holding a text that
// parses (the text itself when it does, "0" otherwise) and the longitude value must be
// that text's value: a tick never computes from anything but what the observer sees.
// The real window is driven, on Qt's offscreen platform.

#include "Controls.h"
#include "FuzzCheck.h"
#include "IntegerText.h"
#include "Unit1.h"

#include <QApplication>
#include <QClipboard>
#include <QKeyEvent>
#include <QTemporaryDir>

#include <algorithm>
#include <cstddef>
#include <cstdint>
#include <cstdlib>
#include <functional>
#include <string_view>
#include <utility>

namespace {

// Made once for the whole run. The settings path names a file in a folder that is
// removed again at once: creation loads nothing, and nothing could ever be saved.
TForm1& Window()
{
    static TForm1* const form = [] {
        setenv("QT_QPA_PLATFORM", "offscreen", 1); // no display, whatever the caller's session
        static int argc = 1;
        static char name[] = "fuzz_edit_change";
        static char* argv[] = {name, nullptr};
        new QApplication(argc, argv);
        const QTemporaryDir folder;
        if (!folder.isValid())
            PropertyViolated("the fuzz target can make a temporary folder", {});
        // No gpsd of the machine reaches the fuzzer: the window asks none.
        TWindowSources sources;
        sources.gpsd = std::nullopt;
        TForm1::SetSourcesOfNextForms(std::move(sources));
        return new TForm1(folder.filePath(QStringLiteral("config_quorvel.txt")));
    }();
    return *form;
}

// One of the two longitude edits with the value its change handler keeps.
struct TEditUnderTest {
    TLabeledEdit* edit;
    std::function<std::int32_t()> value;
    TLabeledEdit* otherEdit;
    std::function<std::int32_t()> otherValue;
};

// What the edit holds once `text` has reached it: the text itself when it parses,
// otherwise "0".
QString Ruled(const QString& text)
{
    return ParseIntLoose(text.toStdString()).ok() ? text : QStringLiteral("0");
}

void RequireRuleHeld(const TEditUnderTest& under, std::string_view input)
{
    const TParseResult parsed = ParseIntLoose(under.edit->text().toStdString());
    Require(parsed.ok(), "the edit ends holding a text that parses", input);
    Require(under.value() == parsed.value, "the longitude value is the value of the edit's text", input);
}

// As the settings load does it.
void SetByProgram(const TEditUnderTest& under, const QString& text, std::string_view input)
{
    under.edit->setText(text);
    RequireRuleHeld(under, input);
    Require(under.edit->text() == Ruled(text.left(under.edit->maxLength())),
            "a text set by the program stays when it parses and becomes \"0\" otherwise", input);
}

// Over the whole text, through the clipboard, as the observer does it.
void PasteOverAll(const TEditUnderTest& under, const QString& text, std::string_view input)
{
    QGuiApplication::clipboard()->setText(text);
    const QString pasted = QGuiApplication::clipboard()->text();
    under.edit->selectAll();
    under.edit->paste();
    RequireRuleHeld(under, input);
    Require(under.edit->text() == Ruled(pasted.left(under.edit->maxLength())),
            "a pasted text stays when it parses and becomes \"0\" otherwise", input);
}

// A few control characters of the input stand for editing keys, so that typing also
// moves the cursor (a sign goes in front of digits already there) and deletes.
Qt::Key EditingKey(char32_t c)
{
    switch (c) {
    case 0x01:
        return Qt::Key_Home;
    case 0x05:
        return Qt::Key_End;
    case 0x08:
        return Qt::Key_Backspace;
    case 0x7f:
        return Qt::Key_Delete;
    default:
        return Qt::Key_unknown;
    }
}

// The text the key leaves before the rule looks at it. The edit's text parses before
// every key, so it is plain ASCII and a position is a character.
QString AfterKey(const QString& before, int cursor, Qt::Key key, const QString& typed)
{
    switch (key) {
    case Qt::Key_Home:
    case Qt::Key_End:
        return before;
    case Qt::Key_Backspace:
        return cursor > 0 ? QString(before).remove(cursor - 1, 1) : before;
    case Qt::Key_Delete:
        return QString(before).remove(cursor, 1);
    default:
        return before.left(cursor) + typed + before.mid(cursor);
    }
}

// Printable ASCII is always taken as text. Which other characters a key may enter
// (controls, private-use or format characters, ...) is the edit's own business, so
// such a key may also leave the text as it was.
bool SurelyTakenAsText(Qt::Key key, char32_t c)
{
    return key != Qt::Key_unknown || (c >= 0x20 && c < 0x7f);
}

// One key at a time, each with its change. Only the first keys are typed: the rule
// looks at the whole text after every key, so more keys find nothing new and would
// only slow the fuzzer down; long texts come in set and pasted.
void Type(const TEditUnderTest& under, const QString& text, std::string_view input)
{
    constexpr qsizetype kKeysTyped = 64;
    const QList<uint> characters = text.toUcs4();
    for (qsizetype i = 0; i < std::min(characters.size(), kKeysTyped); ++i) {
        const auto c = static_cast<char32_t>(characters[i]);
        const Qt::Key key = EditingKey(c);
        const QString typed = key == Qt::Key_unknown ? QString::fromUcs4(&c, 1) : QString();
        const QString before = under.edit->text();
        const QString expected = Ruled(AfterKey(before, under.edit->cursorPosition(), key, typed));
        QKeyEvent press(QEvent::KeyPress, key, Qt::NoModifier, typed);
        QCoreApplication::sendEvent(under.edit, &press);
        RequireRuleHeld(under, input);
        Require(under.edit->text() == expected || (!SurelyTakenAsText(key, c) && under.edit->text() == before),
                "a typed key's text stays when it parses and becomes \"0\" otherwise", input);
    }
}

void Drive(const TEditUnderTest& under, const QString& text, std::string_view input)
{
    under.edit->setText(QStringLiteral("0")); // the same start for every input
    const QString otherText = under.otherEdit->text();
    const std::int32_t otherValue = under.otherValue();

    SetByProgram(under, text, input);
    PasteOverAll(under, text, input);
    Type(under, text, input);

    Require(under.otherEdit->text() == otherText && under.otherValue() == otherValue,
            "a change to one edit leaves the other edit and its value alone", input);
}

} // namespace

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size)
{
    TForm1& form = Window();
    const std::string_view input(reinterpret_cast<const char*>(data), size);
    // Typed or pasted text arrives as Unicode; bytes that are not UTF-8 arrive as
    // replacement characters, as they would from a clipboard.
    const QString text = QString::fromUtf8(input.data(), static_cast<qsizetype>(input.size()));

    const TEditUnderTest degrees{form.LabeledEdit1, [&form] { return form.Degrees(); }, form.LabeledEdit2,
                                 [&form] { return form.Minutes(); }};
    const TEditUnderTest minutes{form.LabeledEdit2, [&form] { return form.Minutes(); }, form.LabeledEdit1,
                                 [&form] { return form.Degrees(); }};
    Drive(degrees, text, input);
    Drive(minutes, text, input);
    return 0;
}
