#include "ui/views/widgets/FocusReturn.h"

#include "tests/support/FocusEvents.h"
#include "tests/support/TabWalk.h"

#include <QApplication>
#include <QDialog>
#include <QDialogButtonBox>
#include <QLineEdit>
#include <QMessageBox>
#include <QPushButton>
#include <QTest>
#include <QTimer>
#include <QVBoxLayout>

#include <gtest/gtest.h>

#include <functional>
#include <initializer_list>
#include <memory>

namespace {

// A window with a field, the button that opens the dialog and two buttons after it.
struct Page
{
    Page()
    {
        auto *layout = new QVBoxLayout(&window);
        for (QWidget *widget : std::initializer_list<QWidget *> {field, opener, next, last})
            layout->addWidget(widget);
        window.show();
        window.activateWindow();
    }

    QWidget window;
    QLineEdit *field = new QLineEdit(&window);
    QPushButton *opener = new QPushButton(QStringLiteral("Open"), &window);
    QPushButton *next = new QPushButton(QStringLiteral("Next"), &window);
    QPushButton *last = new QPushButton(QStringLiteral("Last"), &window);
};

// A sheet with a field of its own that takes the focus, ended by `end`.
struct Ending
{
    const char *name;
    std::function<void(QDialog &)> end;
};

void PrintTo(const Ending &ending, std::ostream *out)
{
    *out << ending.name;
}

QDialog *openSheet(QWidget &window)
{
    auto *dialog = new QDialog(&window);
    dialog->setAttribute(Qt::WA_DeleteOnClose);
    auto *layout = new QVBoxLayout(dialog);
    auto *field = new QLineEdit(dialog);
    auto *buttons = new QDialogButtonBox(QDialogButtonBox::Ok | QDialogButtonBox::Cancel, dialog);
    layout->addWidget(field);
    layout->addWidget(buttons);
    QObject::connect(buttons, &QDialogButtonBox::accepted, dialog, &QDialog::accept);
    QObject::connect(buttons, &QDialogButtonBox::rejected, dialog, &QDialog::reject);
    dialog->setWindowModality(Qt::WindowModal);
    dialog->open();
    field->setFocus();
    return dialog;
}

// Once the window has handled what the dialog's end set off (under no window manager, the
// window system leaves no window active), the focus is on `widget`.
bool focusIsOn(QWidget *widget)
{
    QApplication::processEvents();
    return QTest::qWaitFor([widget] {
        return widget->window()->focusWidget() == widget && QApplication::focusWidget() == widget;
    });
}

const Ending endings[] = {
    {"done", [](QDialog &dialog) { dialog.findChild<QDialogButtonBox *>()->button(
                                       QDialogButtonBox::Ok)->click(); }},
    {"cancelled", [](QDialog &dialog) { dialog.findChild<QDialogButtonBox *>()->button(
                                            QDialogButtonBox::Cancel)->click(); }},
    {"escape", [](QDialog &dialog) { QTest::keyClick(&dialog, Qt::Key_Escape); }},
    {"closed", [](QDialog &dialog) { dialog.close(); }},
};

// The page shown and active, with the focus on its opener.
class FocusReturnTest : public ::testing::Test
{
protected:
    // The sheet the opener opens, once it is active; null (and a failure) when it isn't.
    QDialog *openedSheet()
    {
        if (!QTest::qWaitForWindowActive(&page.window))
            return nullptr;
        page.opener->setFocus();
        QDialog *dialog = openSheet(page.window);
        return QTest::qWaitForWindowActive(dialog) ? dialog : nullptr;
    }

    FocusReturn returner;
    Page page;
};

class FocusReturnEnding : public FocusReturnTest, public ::testing::WithParamInterface<Ending>
{ };

TEST_P(FocusReturnEnding, gives_the_focus_back_to_the_opener)
{
    QDialog *dialog = openedSheet();
    ASSERT_NE(dialog, nullptr);
    EXPECT_EQ(FocusReturn::opener(*dialog), page.opener);

    GetParam().end(*dialog);

    EXPECT_TRUE(focusIsOn(page.opener));
}

TEST_P(FocusReturnEnding, gives_it_to_the_next_stop_when_the_opener_went)
{
    QDialog *dialog = openedSheet();
    ASSERT_NE(dialog, nullptr);
    // The answer takes the opener away, as a confirmed deletion takes its row.
    QObject::connect(dialog, &QDialog::finished, page.opener, &QWidget::hide);

    GetParam().end(*dialog);

    EXPECT_TRUE(focusIsOn(page.next));
}

INSTANTIATE_TEST_SUITE_P(EveryWay, FocusReturnEnding, ::testing::ValuesIn(endings));

TEST_F(FocusReturnTest, passes_a_deleted_opener_and_hidden_stops_for_the_next_one_showing)
{
    QDialog *dialog = openedSheet();
    ASSERT_NE(dialog, nullptr);
    delete page.opener;
    page.next->hide();

    dialog->reject();

    EXPECT_TRUE(focusIsOn(page.last));
}

TEST_F(FocusReturnTest, leaves_the_focus_where_the_answer_put_it)
{
    QDialog *dialog = openedSheet();
    ASSERT_NE(dialog, nullptr);
    QObject::connect(dialog, &QDialog::accepted, page.field, [this] { page.field->setFocus(); });

    dialog->accept();

    EXPECT_TRUE(focusIsOn(page.field));
}

// An answer that closes the opener's screen lets go of the focus, and the screen that comes takes
// it in the next turn (the documents screen puts it on the list an editor leaves for): the stop
// after the opener never has it on the way.
TEST_F(FocusReturnTest, waits_a_turn_for_the_screen_that_comes_when_the_answer_let_go_of_it)
{
    QDialog *dialog = openedSheet();
    ASSERT_NE(dialog, nullptr);
    QObject::connect(dialog, &QDialog::finished, page.opener, [this] {
        page.opener->clearFocus();
        page.opener->hide();
        QTimer::singleShot(0, page.last, [this] { page.last->setFocus(); });
    });
    FocusEvents focus;

    dialog->reject();

    EXPECT_TRUE(focusIsOn(page.last));
    EXPECT_FALSE(focus.events.contains(TabWalk::nameOf(page.next)))
        << focus.events.join(u", ").toStdString();
}

TEST_F(FocusReturnTest, gives_it_back_from_a_message_box_over_a_field)
{
    ASSERT_TRUE(QTest::qWaitForWindowActive(&page.window));
    page.field->setFocus();
    auto *box = new QMessageBox(QMessageBox::NoIcon, QStringLiteral("Delete?"), QString(),
        QMessageBox::Ok | QMessageBox::Cancel, &page.window);
    box->setAttribute(Qt::WA_DeleteOnClose);
    box->open();
    ASSERT_TRUE(QTest::qWaitForWindowActive(box));

    QTest::keyClick(box, Qt::Key_Escape);

    EXPECT_TRUE(focusIsOn(page.field));
}

} // namespace
