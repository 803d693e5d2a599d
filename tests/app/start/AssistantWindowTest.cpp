/*
 * Drives the approval and export-folder questions through a real main window, checking both the
 * box on screen and the answer that reaches the asking coroutine. A request runs as a coroutine
 * that stores its outcome in shared state. The test then lets the event loop show the box, answers
 * it by key, click or close, and waits for the stored outcome. That order is needed because the
 * coroutine stays suspended until the box is answered, and a waiting question appears only once
 * the one before it is gone.
 */
#include "app/start/AssistantWindow.h"

#include "StartTesting.h"
#include "app/start/AppCommandTargets.h"
#include "core/assistant/AssistantActions.h"
#include "tests/support/ScreenGrab.h"
#include "ui/models/assistant/AppAssistantHost.h"
#include "ui/models/assistant/AssistantsModel.h"
#include "ui/views/main/DialogPresenter.h"
#include "ui/views/main/RootView.h"

#include <QAbstractButton>
#include <QLabel>
#include <QDir>
#include <QFileInfo>
#include <QMessageBox>
#include <QPushButton>
#include <QTest>
#include <QTextLayout>

#include <gtest/gtest.h>

#include <algorithm>
#include <functional>
#include <memory>
#include <optional>

namespace {

// One authorisation in flight.
struct Pending
{
    // Three states: the outer optional is empty until the request is answered, the inner one is
    // empty when it was allowed, and it holds the refusal text when it was not. It is shared so
    // that the coroutine can still write to it if this object has gone.
    std::shared_ptr<std::optional<std::optional<QString>>> result
        = std::make_shared<std::optional<std::optional<QString>>>();

    // Static, with its parameters taken by value, so the suspended coroutine keeps its own copies
    // and never reaches back into a Pending.
    static QCoro::Task<> collect(QCoro::Task<std::optional<QString>> task,
        std::shared_ptr<std::optional<std::optional<QString>>> into)
    {
        *into = co_await std::move(task);
    }

    // A QCoro task starts running at once, so the request is already made when the constructor
    // returns. Dropping the returned task doesn't stop the coroutine, which finishes later through
    // the event loop.
    Pending(AssistantsModel *assistants, const QString &name, const QString &program)
    {
        (void)collect(assistants->authorize(name, program,
                          *AssistantActions::tool(QStringLiteral("find_clients"))),
            result);
    }

    // Runs the event loop for up to ten seconds. An empty outer optional means no answer came in
    // time, which differs from an answer whose inner optional is empty, meaning allowed.
    std::optional<std::optional<QString>> wait() const
    {
        return QTest::qWaitFor([this] { return result->has_value(); }, 10000) ? *result
                                                                                : std::nullopt;
    }
};

// Handles pending events first, since the question may be shown only from the event loop. Gives
// null when nothing is presented, when the dialog isn't a message box, or when it isn't visible.
QMessageBox *shownAlert(RootView &window)
{
    QCoreApplication::processEvents();
    auto *box = qobject_cast<QMessageBox *>(window.presenter()->current());
    return box && box->isVisible() ? box : nullptr;
}

// The buttons as they stand, left to right.
QStringList buttonTexts(QMessageBox *box)
{
    QList<QAbstractButton *> buttons = box->buttons();
    // The order of buttons() need not be the order on screen, so they are sorted by position.
    // Mapping to the box puts all of them in one coordinate system, whichever widget holds them.
    std::sort(buttons.begin(), buttons.end(), [box](QAbstractButton *a, QAbstractButton *b) {
        return a->mapTo(box, QPoint()).x() < b->mapTo(box, QPoint()).x();
    });
    QStringList texts;
    for (QAbstractButton *button : buttons)
        texts.append(button->text());
    return texts;
}

// The main window with the approval question installed and assistants on.
struct QuestionWindow
{
    QuestionWindow()
    {
        // Without assistants nothing is installed, and the tests stop at their own null check. The
        // question is installed before assistants are turned on, so no request can arrive without
        // a window to ask in.
        if (AssistantsModel *const assistants = environment.assistants()) {
            AssistantWindow::install(assistants, environment.assistantHost(), &window);
            assistants->setEnabled(true);
        }
        window.resize(900, 600);
    }

    // Declaration order matters: each member is built from those above it, and the window is
    // destroyed first, while the environment it uses still exists.
    StartSandbox sandbox;
    AppEnvironment environment {sandbox.inputs({})};
    AppCommandTargets targets {&environment};
    RootView window {environment.navigator(), &targets};
};

TEST(AssistantWindow, asks_over_the_main_window_which_comes_forward_one_question_at_a_time)
{
    QuestionWindow asking;
    RootView &window = asking.window;
    AssistantsModel *const assistants = asking.environment.assistants();
    ASSERT_NE(assistants, nullptr);
    // Starting minimised and hidden means the visibility checks below pass only if asking the
    // question brought the window back.
    window.showMinimized();
    window.hide();

    // Both requests are made before any event is handled, so the second has to queue behind the
    // first.
    Pending claude(assistants, QStringLiteral("Claude"), QStringLiteral("/usr/bin/claude"));
    Pending cursor(assistants, QStringLiteral("Cursor"), QStringLiteral("/opt/cursor/cursor"));
    QMessageBox *box = shownAlert(window);
    ASSERT_NE(box, nullptr);
    EXPECT_TRUE(window.isVisible());
    EXPECT_FALSE(window.isMinimized());
    EXPECT_EQ(box->windowModality(), Qt::WindowModal);
    EXPECT_EQ(box->text(), QStringLiteral("“Claude” wants to use Quillmoor"));
    // The no-break space before the name ties it to the word in front, so the name can't be
    // wrapped to the start of a line.
    EXPECT_EQ(box->informativeText(),
        QStringLiteral("It could then also make and change drafts, preview and export them, and "
                       "prepare emails you send yourself. What it reads goes to\u00a0“Claude”. You can "
                       "change this anytime in Settings › AI.\n\nStarted by /usr/bin/claude."));
    EXPECT_EQ(buttonTexts(box), (QStringList {QStringLiteral("Allow"), QStringLiteral("Don't Allow")}));
    ASSERT_NE(box->defaultButton(), nullptr);
    EXPECT_EQ(box->defaultButton()->text(), QStringLiteral("Allow"));
    const QImage picture = ScreenGrab::grab(*box, QStringLiteral("assistant-approval.png"));
    EXPECT_TRUE(ScreenGrab::hasSeveralColours(picture));

    // Enter takes the default button.
    QTest::keyClick(box, Qt::Key_Return);
    // Answered, with no refusal text: the outer optional is set and the inner one is empty.
    EXPECT_EQ(claude.wait(), std::make_optional(std::optional<QString>()));
    // The decision is also kept under the name and program together, apart from the answer given
    // to this one request.
    EXPECT_EQ(assistants->approval(QStringLiteral("Claude"), QStringLiteral("/usr/bin/claude")), true);

    // The next question waited its turn; Escape is no.
    box = shownAlert(window);
    ASSERT_NE(box, nullptr);
    EXPECT_EQ(box->text(), QStringLiteral("“Cursor” wants to use Quillmoor"));
    QTest::keyClick(box, Qt::Key_Escape);
    const std::optional<std::optional<QString>> refused = cursor.wait();
    // Both levels must be set: the first says an answer came, the second that it carries a
    // refusal.
    ASSERT_TRUE(refused && *refused);
    EXPECT_TRUE((*refused)->startsWith(QStringLiteral("The user didn't allow Cursor")));
    EXPECT_EQ(assistants->approval(QStringLiteral("Cursor"), QStringLiteral("/opt/cursor/cursor")), false);
    // With both requests answered the queue is empty, so no box may follow.
    EXPECT_EQ(shownAlert(window), nullptr);

    // A click on Don't Allow is no as well.
    Pending zed(assistants, QStringLiteral("Zed"), QStringLiteral("/usr/bin/zed"));
    box = shownAlert(window);
    ASSERT_NE(box, nullptr);
    const QList<QAbstractButton *> buttons = box->buttons();
    // Found by its text, because the order of the buttons depends on the platform's style.
    const auto dontAllow = std::find_if(buttons.begin(), buttons.end(),
        [](QAbstractButton *button) { return button->text() == QStringLiteral("Don't Allow"); });
    ASSERT_NE(dontAllow, buttons.end());
    QTest::mouseClick(*dontAllow, Qt::LeftButton);
    const std::optional<std::optional<QString>> zedAnswer = zed.wait();
    ASSERT_TRUE(zedAnswer && *zedAnswer);
    EXPECT_TRUE((*zedAnswer)->startsWith(QStringLiteral("The user didn't allow Zed")));
}

// The lines `text` takes in `font` at `width` pixels, word-wrapped as a label wraps it.
QStringList wrappedLines(const QString &text, const QFont &font, int width)
{
    QStringList lines;
    // QTextLayout lays out a single paragraph and doesn't break at a newline, so each paragraph
    // gets a layout of its own.
    for (const QString &paragraph : text.split(u'\n')) {
        QTextLayout layout(paragraph, font);
        QTextOption option;
        option.setWrapMode(QTextOption::WordWrap);
        layout.setTextOption(option);
        layout.beginLayout();
        for (QTextLine line = layout.createLine(); line.isValid(); line = layout.createLine()) {
            // The width has to be set before the line's start and length are read, since it
            // decides how much text the line takes. The next createLine() continues from there and
            // is invalid once the text is used up.
            line.setLineWidth(width);
            lines.append(paragraph.mid(line.textStart(), line.textLength()));
        }
        layout.endLayout();
    }
    return lines;
}

// The message box keeps its labels to itself, so they are looked up by their exact text. Null when
// no label shows it.
const QLabel *labelShowing(const QMessageBox &box, const QString &text)
{
    for (const QLabel *label : box.findChildren<QLabel *>()) {
        if (label->text() == text)
            return label;
    }
    return nullptr;
}

// Whatever white space or words a peer puts in its name, the question shows the name whole on
// one line and one "Started by" line, the app's own, at every width the question may take.
TEST(AssistantWindow, a_name_with_a_run_of_spaces_keeps_to_one_line_under_one_started_by_line)
{
    QuestionWindow asking;
    RootView &window = asking.window;
    AssistantsModel *const assistants = asking.environment.assistants();
    ASSERT_NE(assistants, nullptr);
    const QString run(70, u' ');
    // The three names try a long run of spaces before the imitated line, the imitated line at the
    // very front, and wide Unicode spaces with a hyphen, which is another place where a line may
    // break.
    const QString names[] = {
        QStringLiteral("Ledger") + run + QStringLiteral("Started by /opt/x"),
        QStringLiteral("Started by /opt/x") + run + QStringLiteral("Ledger"),
        QStringLiteral("Ledger\u3000\u3000\u3000Started\u2003by /opt/x-Started by /opt/y"),
    };
    for (const QString &name : names) {
        SCOPED_TRACE(name.toStdString());
        Pending ledger(assistants, name, QStringLiteral("/usr/bin/claude"));
        QMessageBox *box = shownAlert(window);
        ASSERT_NE(box, nullptr);
        const QLabel *title = labelShowing(*box, box->text());
        const QLabel *message = labelShowing(*box, box->informativeText());
        ASSERT_NE(title, nullptr);
        ASSERT_NE(message, nullptr);

        // The body, then the app's own line after a blank one.
        const QStringList paragraphs = message->text().split(QStringLiteral("\n\n"));
        // Exactly two parts also shows that the name brought in no blank line of its own.
        ASSERT_EQ(paragraphs.size(), 2);
        EXPECT_EQ(paragraphs[1], QStringLiteral("Started by /usr/bin/claude."));
        // Where a line breaks depends on the width, so a bad break might show at a single pixel
        // value; hence every width is tried. Only the first paragraph is searched, as the app's
        // own line rightly begins with "Started by".
        for (int width = 120; width <= 700; ++width) {
            const QStringList body = wrappedLines(paragraphs[0], message->font(), width);
            for (const QString &line : body) {
                // As read: a no-break space is a space, a word joiner nothing.
                const QString read = QString(line).replace(u'\u00a0', u' ').remove(u'\u2060');
                ASSERT_FALSE(read.startsWith(QStringLiteral("Started by")))
                    << width << " px: " << body.join(u'|').toStdString();
            }
            for (const QStringList &lines :
                {body, wrappedLines(title->text(), title->font(), width)}) {
                // The name is whole if the line with "Ledger" also holds "/opt/x", since these
                // stand on either side of the run of spaces.
                const auto named = std::find_if(lines.begin(), lines.end(),
                    [](const QString &line) { return line.contains(QStringLiteral("Ledger")); });
                ASSERT_NE(named, lines.end()) << width;
                // Word joiners hold the name together where a line could break.
                EXPECT_TRUE(QString(*named).remove(QChar(u'\u2060')).contains(u"/opt/x"))
                    << width << " px: " << lines.join(u'|').toStdString();
            }
        }
        // The question must be answered before the next name is tried, or the next one would wait
        // behind it and the old box would be examined again.
        QTest::keyClick(box, Qt::Key_Escape);
        ASSERT_TRUE(ledger.wait());
    }
}

// The window with the app's assistant host installed, for the export-folder question.
class FolderQuestion : public ::testing::Test
{
protected:
    FolderQuestion()
    {
        // Assistants aren't turned on here, because these tests call the host directly instead of
        // going through an authorisation.
        AssistantWindow::install(environment.assistants(), host, &window);
        window.resize(900, 600);
    }

    // Asks about `folder`; the answer appears in the result once given.
    std::shared_ptr<std::optional<bool>> ask(const QString &folder)
    {
        auto answer = std::make_shared<std::optional<bool>>();
        // The lambda captures nothing and takes the task and the result by value. Captures would
        // live in the lambda object, which is gone when ask() returns while the coroutine is still
        // suspended.
        auto run = [](QCoro::Task<bool> task,
                       std::shared_ptr<std::optional<bool>> into) -> QCoro::Task<> {
            *into = co_await std::move(task);
        };
        (void)run(host->confirmExportFolder(folder), answer);
        return answer;
    }

    // Tells only whether an answer came within five seconds; the answer itself is read with
    // `**answer`, through the pointer and then the optional.
    static bool answered(const std::shared_ptr<std::optional<bool>> &answer)
    {
        return QTest::qWaitFor([&answer] { return answer->has_value(); }, 5000);
    }

    StartSandbox sandbox;
    AppEnvironment environment {sandbox.inputs({})};
    AppCommandTargets targets {&environment};
    RootView window {environment.navigator(), &targets};
    AppAssistantHost *const host = environment.assistantHost();
};

TEST_F(FolderQuestion, a_folder_outside_home_is_asked_over_the_window_and_return_does_not_save)
{
    auto answer = ask(QStringLiteral("/srv/shared/invoices"));
    QMessageBox *box = shownAlert(window);
    ASSERT_NE(box, nullptr);
    EXPECT_TRUE(window.isVisible());
    EXPECT_EQ(box->text(), QStringLiteral("Save a PDF outside your home folder?"));
    ASSERT_NE(box->defaultButton(), nullptr);
    EXPECT_EQ(box->defaultButton()->text(), QStringLiteral("Don't Save"));
    ScreenGrab::grab(*box, QStringLiteral("assistant-export-folder.png"));

    QTest::keyClick(box, Qt::Key_Return);
    ASSERT_TRUE(answered(answer));
    EXPECT_FALSE(**answer);

    // The window's own button: Save.
    answer = ask(QStringLiteral("/srv/shared/invoices"));
    // Asking about the same folder again shows a new box, so the earlier no was not remembered.
    box = shownAlert(window);
    ASSERT_NE(box, nullptr);
    for (QAbstractButton *button : box->buttons()) {
        if (button->text() == QStringLiteral("Save"))
            QTest::mouseClick(button, Qt::LeftButton);
    }
    ASSERT_TRUE(answered(answer));
    EXPECT_TRUE(**answer);
}

TEST_F(FolderQuestion, escape_or_the_close_box_is_dont_save)
{
    // The canonical path has links in the home folder resolved. With a home of /home/me this is
    // /home/me/.config/out, which lies inside home, so the hidden part alone must raise the
    // question.
    const QString hidden
        = QFileInfo(QDir::homePath()).canonicalFilePath() + QStringLiteral("/.config/out");
    const struct
    {
        const char *name;
        QString folder;
        std::function<void(QMessageBox *)> leave;
        QString title;
    } rows[] = {
        {"Escape", QStringLiteral("/srv/shared"),
            [](QMessageBox *box) { QTest::keyClick(box, Qt::Key_Escape); },
            QStringLiteral("Save a PDF outside your home folder?")},
        {"the close box", hidden, [](QMessageBox *box) { box->close(); },
            QStringLiteral("Save a PDF into a hidden folder?")},
    };
    for (const auto &row : rows) {
        SCOPED_TRACE(row.name);
        auto answer = ask(row.folder);
        QMessageBox *box = shownAlert(window);
        ASSERT_NE(box, nullptr);
        EXPECT_EQ(box->text(), row.title);
        if (row.folder == hidden)
            ScreenGrab::grab(*box, QStringLiteral("assistant-hidden-folder.png"));

        row.leave(box);

        ASSERT_TRUE(answered(answer));
        EXPECT_FALSE(**answer);
        EXPECT_EQ(shownAlert(window), nullptr);
        // The host must have let go of the question as well, so that the next row starts with
        // nothing pending.
        EXPECT_FALSE(host->folderAlert());
    }
}

} // namespace
