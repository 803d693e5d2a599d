#include "ui/views/widgets/FieldInput.h"

#include "tests/support/AccessibleText.h"
#include "tests/support/ClipboardForm.h"
#include "ui/views/main/EditCommands.h"
#include "ui/views/widgets/GrowingTextEdit.h"
#include "ui/views/widgets/PlainTextEdit.h"

#include <QAbstractScrollArea>
#include <QAction>
#include <QApplication>
#include <QClipboard>
#include <QContextMenuEvent>
#include <QDropEvent>
#include <QInputMethodEvent>
#include <QLineEdit>
#include <QMenu>
#include <QMimeData>
#include <QSignalSpy>
#include <QStringEncoder>
#include <QTest>
#include <QVBoxLayout>

#include <gtest/gtest.h>

#include <functional>

namespace {

// Text from outside, and what a one-line and a multi-line field keep of it.
struct PasteRow
{
    const char *name;
    QString pasted;
    QString oneLine;
    QString multiLine;
};

void PrintTo(const PasteRow &row, std::ostream *out)
{
    *out << row.name;
}

const PasteRow kPastes[] = {
    {"c0_controls_and_del", QStringLiteral("A\u0000B\u0001C\u0007D\u001b[1mE\u007f"),
        QStringLiteral("ABCD[1mE"), QStringLiteral("ABCD[1mE")},
    {"c1_controls", QStringLiteral("x\u009by\u0080z"), QStringLiteral("xyz"),
        QStringLiteral("xyz")},
    {"line_breaks_of_each_kind", QStringLiteral("one\r\ntwo\rthree\nfour\u0085five"),
        QStringLiteral("one two three four five"),
        QStringLiteral("one\ntwo\nthree\nfour\nfive")},
    {"unicode_separators", QStringLiteral("p\u2028q\u2029r"), QStringLiteral("p q r"),
        QStringLiteral("p\nq\nr")},
    {"tab_kept", QStringLiteral("a\tb"), QStringLiteral("a\tb"), QStringLiteral("a\tb")},
    {"plain_text_as_it_is", QStringLiteral("Café & Co ✓"), QStringLiteral("Café & Co ✓"),
        QStringLiteral("Café & Co ✓")},
};

class FieldInputTest : public ::testing::Test
{
protected:
    FieldInputTest()
    {
        auto *layout = new QVBoxLayout(&window);
        layout->addWidget(line);
        layout->addWidget(lines);
        line->setText(QStringLiteral("Start "));
        lines->setText(QStringLiteral("Start "));
        window.show();
        QApplication::setActiveWindow(&window);
    }

    static void pasteInto(QWidget *field, const QString &text)
    {
        QGuiApplication::clipboard()->setText(text);
        field->setFocus();
        QTest::keyClick(field, Qt::Key_End);
        QTest::keyClick(field, Qt::Key_V, Qt::ControlModifier);
    }

    FieldInput input;
    QWidget window;
    QLineEdit *const line = new QLineEdit;
    GrowingTextEdit *const lines = new GrowingTextEdit(1, 5);
};

class FieldInputPaste : public FieldInputTest, public ::testing::WithParamInterface<PasteRow>
{
};

} // namespace

// A paste keeps what the field can hold; Undo takes the whole paste back.
TEST_P(FieldInputPaste, a_pasted_text_is_kept_as_the_field_can_hold_it)
{
    const PasteRow &row = GetParam();
    QSignalSpy edited(line, &QLineEdit::textEdited);

    pasteInto(line, row.pasted);
    pasteInto(lines, row.pasted);

    EXPECT_EQ(line->text(), QStringLiteral("Start ") + row.oneLine);
    EXPECT_EQ(edited.last().at(0).toString(), line->text()) << "the user's own edit";
    EXPECT_EQ(lines->text(), QStringLiteral("Start ") + row.multiLine);
    line->undo();
    lines->undo();
    EXPECT_EQ(line->text(), QStringLiteral("Start "));
    EXPECT_EQ(lines->text(), QStringLiteral("Start "));
}

INSTANTIATE_TEST_SUITE_P(Table, FieldInputPaste, ::testing::ValuesIn(kPastes),
    [](const auto &info) { return std::string(info.param.name); });

namespace {

// Every way text reaches a field but single keys.
struct WayRow
{
    const char *name;
    std::function<void(QWidget &field, const QString &text)> enter;
    bool multiLine;
    // The way puts the text in place of the field's (else at the caret, its end).
    bool replacesAll = false;
};

void PrintTo(const WayRow &row, std::ostream *out)
{
    *out << row.name;
}

// Where a multi-line field takes the mouse's events and drops.
QWidget &mouseTarget(QWidget &field)
{
    auto *area = qobject_cast<QAbstractScrollArea *>(&field);
    return area ? *area->viewport() : field;
}

void pasteFromEditMenu(QWidget & /*field: the focus*/, const QString &text)
{
    QGuiApplication::clipboard()->setText(text);
    QMenu edit;
    EditCommands commands(&edit, nullptr);
    commands.pasteAction()->trigger();
}

void pasteWithKeys(QWidget &field, const QString &text, const QKeyCombination &keys)
{
    QGuiApplication::clipboard()->setText(text);
    QTest::keyClick(&field, keys.key(), keys.keyboardModifiers());
}

void pasteWithControlV(QWidget &field, const QString &text)
{
    pasteWithKeys(field, text, Qt::CTRL | Qt::Key_V);
}

void pasteWithShiftInsert(QWidget &field, const QString &text)
{
    pasteWithKeys(field, text, Qt::SHIFT | Qt::Key_Insert);
}

void pasteFromMenu(QWidget &field, const QString &text)
{
    QGuiApplication::clipboard()->setText(text);
    QWidget &target = mouseTarget(field);
    QContextMenuEvent request(
        QContextMenuEvent::Mouse, QPoint(4, 4), target.mapToGlobal(QPoint(4, 4)));
    QCoreApplication::sendEvent(&target, &request);
    auto *menu = qobject_cast<QMenu *>(QApplication::activePopupWidget());
    ASSERT_TRUE(menu);
    QAction *paste = nullptr;
    for (QAction *action : menu->actions()) {
        if (action->text().startsWith(QStringLiteral("&Paste")))
            paste = action;
    }
    ASSERT_TRUE(paste);
    paste->trigger();
    menu->close();
}

// A drag from another program let go over the end of the field's first line.
void drop(QWidget &field, const QString &text)
{
    QWidget &target = mouseTarget(field);
    QMimeData data;
    data.setText(text);
    const QPointF at(target.width() - 2, 4);
    QDragEnterEvent entered(at.toPoint(), Qt::CopyAction, &data, Qt::LeftButton, Qt::NoModifier);
    QCoreApplication::sendEvent(&target, &entered);
    QDropEvent dropped(at, Qt::CopyAction, &data, Qt::LeftButton, Qt::NoModifier);
    QCoreApplication::sendEvent(&target, &dropped);
}

void commitFromInputMethod(QWidget &field, const QString &text)
{
    QInputMethodEvent committed;
    committed.setCommitString(text);
    QCoreApplication::sendEvent(&field, &committed);
}

const WayRow kWays[] = {
    {"edit_menu_paste_one_line", &pasteFromEditMenu, false},
    {"edit_menu_paste_multi_line", &pasteFromEditMenu, true},
    {"control_v_one_line", &pasteWithControlV, false},
    {"control_v_multi_line", &pasteWithControlV, true},
    {"shift_insert_one_line", &pasteWithShiftInsert, false},
    {"shift_insert_multi_line", &pasteWithShiftInsert, true},
    {"context_menu_paste_one_line", &pasteFromMenu, false},
    {"context_menu_paste_multi_line", &pasteFromMenu, true},
    {"drop_one_line", &drop, false},
    {"drop_multi_line", &drop, true},
    {"input_method_one_line", &commitFromInputMethod, false},
    {"input_method_multi_line", &commitFromInputMethod, true},
    {"accessibility_insert_one_line", &AccessibleText::insertText, false},
    {"accessibility_insert_multi_line", &AccessibleText::insertText, true},
    {"accessibility_set_contents_one_line", &AccessibleText::setTextContents, false, true},
    {"accessibility_set_contents_multi_line", &AccessibleText::setTextContents, true, true},
};

class FieldInputWay : public FieldInputTest, public ::testing::WithParamInterface<WayRow>
{
protected:
    QString shown() const
    {
        return GetParam().multiLine ? lines->text() : line->text();
    }
};

} // namespace

// What comes in is kept as the field can hold it, and it is one change: one Undo takes it
// back, Redo brings it again.
TEST_P(FieldInputWay, text_from_outside_is_kept_clean_and_undone_in_one_step)
{
    const WayRow &row = GetParam();
    QWidget *const field = row.multiLine ? static_cast<QWidget *>(lines) : line;
    field->setFocus();
    QTest::keyClick(field, Qt::Key_End);

    row.enter(*field, QStringLiteral("A\u0000B\r\nC\u0007"));

    const QString kept = (row.replacesAll ? QString() : QStringLiteral("Start "))
        + (row.multiLine ? QStringLiteral("AB\nC") : QStringLiteral("AB C"));
    EXPECT_EQ(shown(), kept);
    QTest::keyClick(field, Qt::Key_Z, Qt::ControlModifier);
    EXPECT_EQ(shown(), QStringLiteral("Start ")) << "one Undo takes the whole change back";
    QMetaObject::invokeMethod(field, "redo");
    EXPECT_EQ(shown(), kept);
}

INSTANTIATE_TEST_SUITE_P(Table, FieldInputWay, ::testing::ValuesIn(kWays),
    [](const auto &info) { return std::string(info.param.name); });

namespace {

// Text in one plain-text form, the only one a clipboard offers, as other programs fill it.
struct FormRow
{
    const char *name;
    const char *format;
    QByteArray bytes;
};

void PrintTo(const FormRow &row, std::ostream *out)
{
    *out << row.name;
}

const FormRow kForms[] = {
    {"utf8_alone", "text/plain;charset=utf-8", QByteArray("Z\xc3\xbcrich\x01\r\nnext")},
    {"utf8_named_in_capitals", "text/plain; charset=\"UTF-8\"",
        QByteArray("Z\xc3\xbcrich\x01\r\nnext")},
    {"latin1_alone", "text/plain;charset=ISO-8859-1", QByteArray("Z\xfcrich\x01\r\nnext")},
    {"utf16_alone", "text/plain;charset=utf-16le",
        QStringEncoder(QStringEncoder::Utf16LE).encode(u"Zürich\u0001\r\nnext")},
};

// A one-line field, a growing and a plain multi-line field, each holding "Start ".
class FieldInputForm : public FieldInputTest, public ::testing::WithParamInterface<FormRow>
{
protected:
    FieldInputForm()
    {
        window.layout()->addWidget(plain);
        plain->setPlainText(QStringLiteral("Start "));
    }

    QList<QWidget *> fields() const { return {line, lines, plain}; }

    QStringList shown() const { return {line->text(), lines->text(), plain->toPlainText()}; }

    void undoEach()
    {
        line->undo();
        lines->undo();
        plain->undo();
    }

    PlainTextEdit *const plain = new PlainTextEdit;
};

const QStringList kStarts {QStringLiteral("Start "), QStringLiteral("Start "),
    QStringLiteral("Start ")};

} // namespace

// Every field takes the text in whichever plain-text form the clipboard offers it, cleaned as
// the field holds text, in one undo step: multi-line fields took nothing from
// "text/plain;charset=utf-8" alone, and no field took another character set.
TEST_P(FieldInputForm, every_field_pastes_each_plain_text_form_clean)
{
    const FormRow &row = GetParam();

    for (QWidget *field : fields()) {
        offerOnClipboard(QString::fromLatin1(row.format), row.bytes);
        field->setFocus();
        QTest::keyClick(field, Qt::Key_End);
        QTest::keyClick(field, Qt::Key_V, Qt::ControlModifier);
    }

    EXPECT_EQ(shown(),
        QStringList({u"Start Zürich next"_qs, u"Start Zürich\nnext"_qs, u"Start Zürich\nnext"_qs}));
    undoEach();
    EXPECT_EQ(shown(), kStarts);
}

// A drag offering the text in one plain-text form alone is taken where it is let go, cleaned as
// the field holds text, in one undo step: one-line fields refused a drag without "text/plain"
// before it came.
TEST_P(FieldInputForm, every_field_takes_a_drop_of_each_plain_text_form_where_it_is_let_go)
{
    const FormRow &row = GetParam();
    QMimeData data;
    data.setData(QString::fromLatin1(row.format), row.bytes);
    // Before the first letter.
    const QPoint at(1, 4);

    QStringList refused;
    for (QWidget *field : fields()) {
        QWidget &target = mouseTarget(*field);
        QDragEnterEvent entered(at, Qt::CopyAction, &data, Qt::LeftButton, Qt::NoModifier);
        QCoreApplication::sendEvent(&target, &entered);
        QDragMoveEvent moved(at, Qt::CopyAction, &data, Qt::LeftButton, Qt::NoModifier);
        QCoreApplication::sendEvent(&target, &moved);
        if (!entered.isAccepted() || !moved.isAccepted())
            refused << QString::fromLatin1(field->metaObject()->className());
        QDropEvent dropped(at, Qt::CopyAction, &data, Qt::LeftButton, Qt::NoModifier);
        QCoreApplication::sendEvent(&target, &dropped);
    }

    EXPECT_EQ(refused, QStringList()) << "fields that refused the drag";
    EXPECT_EQ(shown(),
        QStringList({u"Zürich nextStart "_qs, u"Zürich\nnextStart "_qs, u"Zürich\nnextStart "_qs}));
    undoEach();
    EXPECT_EQ(shown(), kStarts);
}

INSTANTIATE_TEST_SUITE_P(Table, FieldInputForm, ::testing::ValuesIn(kForms),
    [](const auto &info) { return std::string(info.param.name); });
