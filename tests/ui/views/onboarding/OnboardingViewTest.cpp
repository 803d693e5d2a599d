/*
 * Drives the welcome sheet through its business, assistant and sample pages, by key presses,
 * clicks and direct page changes, then checks the business, the settings and the widgets. The
 * fixture owns the store, settings and navigator, and make() builds the welcome on top of them;
 * each test then puts a view over that welcome. The assistants come in through an interface, so a
 * test passes none, a fake with set answers, or the real model. A second store with a broken table
 * supplies the failing add. Views are built after the state they should show, unless the test is
 * about a later change.
 */
#include "ui/views/onboarding/OnboardingView.h"

#include "core/model/Business.h"
#include "core/store/Context.h"
#include "tests/core/documents/DocumentTesting.h"
#include "tests/core/model/FailingStore.h"
#include "tests/ui/views/catalog/CatalogViewTesting.h"
#include "ui/models/assistant/AssistantsModel.h"
#include "ui/models/navigation/Navigator.h"
#include "ui/models/onboarding/Onboarding.h"
#include "ui/models/onboarding/OnboardingAssistants.h"
#include "ui/views/main/DialogPresenter.h"
#include "ui/views/widgets/CountryPicker.h"

#include <QApplication>
#include <QComboBox>
#include <QDir>
#include <QFileInfo>
#include <QLabel>
#include <QLineEdit>
#include <QPushButton>
#include <QSet>
#include <QSettings>
#include <QStackedWidget>
#include <QTemporaryDir>
#include <QTest>

#include <gtest/gtest.h>

#include <memory>

namespace {

using Page = Onboarding::Page;

// The assistant connections as the welcome sees them, with every answer set by the test.
class FakeAssistants : public OnboardingAssistants
{
public:
    // Three apps, one more than the page offers, so a test can see that index 2 gets no button.
    QList<App> apps() const override
    {
        return {{u"claude"_qs, u"Claude"_qs, u"The Claude desktop app."_qs},
            {u"cursor"_qs, u"Cursor"_qs, u"The Cursor editor."_qs},
            {u"other"_qs, u"Other assistants"_qs, u"Paste the setup."_qs}};
    }
    bool isConnected(const QString &appID) const override { return connected.contains(appID); }
    // Both the set and the message change before either signal goes out, so a slot that asks
    // isConnected() or lastMessage() already gets the new answer. The message names Claude
    // whatever appID is.
    void connectApp(const QString &appID) override
    {
        connected.insert(appID);
        message = Message {u"Added"_qs, u"Restart Claude to use Quillmoor."_qs};
        emit connectionsChanged();
        emit lastMessageChanged();
    }
    std::optional<Message> lastMessage() const override { return message; }
    bool isInstalled() const override { return installed; }

    // Tests write these fields directly, which emits no signal. Set them before the view is built,
    // or go through connectApp().
    QSet<QString> connected;
    std::optional<Message> message;
    bool installed = true;
};

class OnboardingViewTest : public ::testing::Test
{
protected:
    // The welcome gets plain pointers to the fixture's members and to the assistants, so a test
    // declares its fake before calling this and lets the welcome go first. Without assistants it
    // receives null, which is the case of a page with heading and note only.
    std::unique_ptr<Onboarding> make(Business *of, OnboardingAssistants *assistants = nullptr)
    {
        return std::make_unique<Onboarding>(
            of, assistants, &navigator, settings.get(), true, [](const QString &) {});
    }

    // A business whose store can't take the sample documents.
    static Business *businessFailingToAddSamples(FailingStore &failing)
    {
        // The business is created and saved while the table still works, so the failure is left
        // for the later add.
        Business *business = Business::current(failing.context(), QLocale(u"en_US"_qs));
        failing.context()->save();
        failing.breakTable("Document");
        return business;
    }

    // The order of these members matters: the settings file lies in dir, the navigator uses the
    // settings and the business comes from the store's context. Destruction runs in reverse, so
    // the settings can still write their file before the folder is removed.
    QTemporaryDir dir;
    std::unique_ptr<QSettings> settings
        = std::make_unique<QSettings>(dir.filePath(u"settings.ini"_qs), QSettings::IniFormat);
    Navigator navigator {settings.get()};
    DocumentStore store;
    Business *business = Business::current(store.context(), QLocale(u"en_US"_qs));
};

} // namespace

// --- Business page

struct NameRow
{
    // Becomes the last part of the test's name, so it must be unique and hold only letters, digits
    // and underscores.
    const char *name;
    const char16_t *text;
    bool enabled;
};

class OnboardingContinue : public OnboardingViewTest, public ::testing::WithParamInterface<NameRow>
{
};

TEST_P(OnboardingContinue, needs_a_name_beyond_blanks_and_tabs)
{
    const auto onboarding = make(business);
    OnboardingView view(onboarding.get());

    business->setName(QString::fromUtf16(GetParam().text));
    // The name was set on the business, not typed, and no event loop runs here, so the context
    // works through the change now, before the button and field are read.
    store.context()->processPendingChanges();

    EXPECT_EQ(view.continueButton()->isEnabled(), GetParam().enabled);
    EXPECT_EQ(view.nameField()->text(), business->name());
}

// Only blanks and tabs are disregarded. In the last row the blank goes but the line break stays,
// so one character is left and Continue is enabled; a trim of all white space would leave nothing
// there.
const NameRow kNameRows[] = {
    {"empty", u"", false},
    {"blanks", u"   ", false},
    {"a_tab", u"\t", false},
    {"a_letter", u"A", true},
    {"a_line_break_counts", u" \n", true},
};

INSTANTIATE_TEST_SUITE_P(Table, OnboardingContinue, ::testing::ValuesIn(kNameRows),
    [](const auto &info) { return std::string(info.param.name); });

TEST_F(OnboardingViewTest, the_rows_write_the_business_on_each_change)
{
    const auto onboarding = make(business);
    OnboardingView view(onboarding.get());
    view.show();

    QTest::keyClicks(view.nameField(), u"Studio Nord"_qs);
    QTest::keyClicks(view.cityField(), u"Bremen"_qs);
    // Pins the label before the country changes, so that "VAT" below can only come from the change
    // to DE.
    ASSERT_EQ(business->taxLabelText(), u"Sales Tax") << "made in the United States";
    view.countryPicker()->setCode(u"DE"_qs);
    const int euro = view.currencyPicker()->findData(u"EUR"_qs);
    view.currencyPicker()->setCurrentIndex(euro);
    // A combo box emits activated() when the user picks an entry, not on setCurrentIndex(), so the
    // test emits it to stand for the pick.
    emit view.currencyPicker()->activated(euro);

    EXPECT_EQ(business->name(), u"Studio Nord");
    EXPECT_EQ(business->city(), u"Bremen");
    EXPECT_EQ(business->countryCode(), u"DE");
    EXPECT_EQ(business->taxLabelText(), u"VAT") << "the tax name follows the country";
    EXPECT_EQ(business->currencyCode(), u"EUR");
    EXPECT_TRUE(view.continueButton()->isEnabled());
    EXPECT_TRUE(view.currencyPicker()->currentText().endsWith(u" (EUR)"));
}

TEST_F(OnboardingViewTest, return_presses_the_default_of_each_page_and_escape_does_nothing)
{
    FailingStore failing;
    Business *other = businessFailingToAddSamples(failing);
    const auto onboarding = make(other);
    OnboardingView view(onboarding.get());
    view.show();

    QTest::keyClick(view.nameField(), Qt::Key_Return);
    EXPECT_EQ(onboarding->page(), Page::business) << "Continue is disabled without a name";
    QTest::keyClicks(view.nameField(), u"A"_qs);
    // Escape comes while the name is "A" and Continue is enabled, and must neither hide the sheet
    // nor stop the Return that follows.
    QTest::keyClick(view.nameField(), Qt::Key_Escape);
    EXPECT_TRUE(view.isVisible());
    QTest::keyClick(view.nameField(), Qt::Key_Return);
    EXPECT_EQ(onboarding->page(), Page::assistant);
    EXPECT_EQ(view.size(), OnboardingView::laterPageSize);
    // The name field belongs to the page just left, so from here the keys go to the view itself.
    QTest::keyClick(&view, Qt::Key_Return);
    EXPECT_EQ(onboarding->page(), Page::sample);
    // Adding the samples fails on the broken table: the press reached "Add Sample Data".
    QTest::keyClick(&view, Qt::Key_Return);
    EXPECT_TRUE(onboarding->failure().has_value());
    // Closing the window is no way out either: the welcome stays presented and the sheet visible.
    view.close();

    EXPECT_TRUE(onboarding->isPresented());
    EXPECT_TRUE(view.isVisible());
}

// Each page, and a page whose focused button went, puts the focus on its first control, so that
// Return, Space and a reader start there; never outside the sheet or on a page's container.
TEST_F(OnboardingViewTest, each_page_and_state_puts_the_focus_on_its_first_control)
{
    for (const bool installed : {true, false}) {
        SCOPED_TRACE(installed ? "installed" : "not installed");
        FakeAssistants assistants;
        assistants.installed = installed;
        const auto onboarding = make(business, &assistants);
        // Both passes share the fixture's settings, so the start page is set outright and doesn't
        // depend on what the first pass left there.
        onboarding->setPage(Page::business);
        OnboardingView view(onboarding.get());
        view.show();
        // Without an active window QApplication::focusWidget() is null, so the window must be
        // active before any focus is checked.
        QApplication::setActiveWindow(&view);
        ASSERT_TRUE(QTest::qWaitForWindowActive(&view));
        const auto focused = [] {
            return QApplication::focusWidget();
        };

        EXPECT_EQ(focused(), view.nameField());
        QTest::keyClicks(focused(), u"A"_qs);
        QTest::keyClick(focused(), Qt::Key_Return);
        ASSERT_EQ(onboarding->page(), Page::assistant);
        if (installed) {
            EXPECT_EQ(focused(), view.addButton(0));
            // The pressed button gives way to "Added".
            QTest::keyClick(focused(), Qt::Key_Space);
            ASSERT_TRUE(assistants.connected.contains(u"claude"_qs));
            EXPECT_EQ(focused(), view.addButton(1));
        } else {
            // The add buttons are disabled when not installed and can't take the focus, which
            // leaves Continue as the first control.
            EXPECT_EQ(focused(), view.continueButton());
        }
        // When installed, the focus is on the second add button, yet Return moves to the next
        // page: Space presses the focused button, Return the page's default.
        QTest::keyClick(focused(), Qt::Key_Return);
        ASSERT_EQ(onboarding->page(), Page::sample);
        EXPECT_EQ(focused(), view.startEmptyButton());
        // The business outlives the pass, so its name is cleared for the second pass to start with
        // Continue disabled again.
        business->setName(QString());
    }
}

TEST_F(OnboardingViewTest, skip_setup_ends_for_good_and_keeps_the_typed_name)
{
    const auto onboarding = make(business);
    OnboardingView view(onboarding.get());
    view.show();
    EXPECT_EQ(view.size(), OnboardingView::businessPageSize);
    QTest::keyClicks(view.nameField(), u"Studio Nord"_qs);

    view.skipButton()->click();

    EXPECT_FALSE(onboarding->isPresented());
    EXPECT_TRUE(settings->value(Onboarding::doneKey).toBool());
    // Skipping records that the welcome is done but leaves no answer about the samples.
    EXPECT_FALSE(settings->contains(Onboarding::sampleKey));
    EXPECT_EQ(business->name(), u"Studio Nord");
    // The typed name was saved by the skip, not merely set on the business.
    EXPECT_FALSE(store.context()->hasChanges());
}

// --- Assistant page

TEST_F(OnboardingViewTest, without_the_seam_only_heading_and_note_show)
{
    const auto onboarding = make(business);
    onboarding->setPage(Page::assistant);
    OnboardingView view(onboarding.get());

    EXPECT_EQ(view.pages()->currentWidget()->objectName(), u"assistantPage");
    // Without assistants these accessors return null rather than a hidden widget, so callers must
    // check before using them.
    EXPECT_EQ(view.addButton(0), nullptr);
    EXPECT_EQ(view.installNote(), nullptr);
    EXPECT_EQ(view.assistantMessage(), nullptr);
    EXPECT_NE(view.findChild<QLabel *>(u"closingNote"_qs), nullptr);
    // The view is never shown here, so isVisible() would be false for every widget; isVisibleTo()
    // tells whether it would appear along with the view.
    EXPECT_FALSE(view.skipButton()->isVisibleTo(&view));
    EXPECT_TRUE(view.continueButton()->isEnabled());
}

TEST_F(OnboardingViewTest, not_installed_disables_both_buttons_and_shows_the_note)
{
    FakeAssistants assistants;
    assistants.installed = false;
    const auto onboarding = make(business, &assistants);
    onboarding->setPage(Page::assistant);
    OnboardingView view(onboarding.get());

    // Stops the test here if the second button is missing, as the lines below dereference it.
    ASSERT_NE(view.addButton(1), nullptr);
    EXPECT_EQ(view.addButton(2), nullptr) << "only the first two apps are offered";
    EXPECT_EQ(view.addButton(0)->text(), u"Add to Claude");
    EXPECT_EQ(view.addButton(1)->text(), u"Add to Cursor");
    EXPECT_FALSE(view.addButton(0)->isEnabled());
    EXPECT_FALSE(view.addButton(1)->isEnabled());
    EXPECT_TRUE(view.installNote()->isVisibleTo(&view));
    EXPECT_EQ(
        view.installNote()->text(), u"Install Quillmoor first, then add it from Settings › AI.");
}

TEST_F(OnboardingViewTest, a_connected_app_shows_added_and_a_connect_shows_the_message)
{
    FakeAssistants assistants;
    assistants.connected.insert(u"cursor"_qs);
    const auto onboarding = make(business, &assistants);
    onboarding->setPage(Page::assistant);
    OnboardingView view(onboarding.get());
    EXPECT_TRUE(view.addedLabel(1)->isVisibleTo(&view));
    EXPECT_FALSE(view.addButton(1)->isVisibleTo(&view));
    EXPECT_FALSE(view.installNote()->isVisibleTo(&view));
    EXPECT_FALSE(view.assistantMessage()->isVisibleTo(&view));

    // The click reaches connectApp("claude"), whose signals make the view swap the button for its
    // label and show the message. The text shown is the message's second string, not its "Added"
    // title.
    view.addButton(0)->click();

    EXPECT_TRUE(assistants.connected.contains(u"claude"_qs));
    EXPECT_TRUE(view.addedLabel(0)->isVisibleTo(&view));
    EXPECT_FALSE(view.addButton(0)->isVisibleTo(&view));
    EXPECT_TRUE(view.assistantMessage()->isVisibleTo(&view));
    EXPECT_EQ(view.assistantMessage()->text(), u"Restart Claude to use Quillmoor.");
}

TEST_F(OnboardingViewTest, the_assistants_model_offers_claude_and_cursor_and_adds_to_cursor)
{
    QTemporaryDir home;
    // home() hands out a reference to state shared by the whole process. It points to a temporary
    // folder before the model is made, so the setup file is written there, and is put back below
    // for later tests.
    AssistantsModel::home() = home.path();
    AssistantsModel assistants(store.context(), business, settings.get(), dir.path());
    assistants.setRelay(home.filePath(u"build/quillmoor-mcp"_qs), false);
    const auto onboarding = make(business, &assistants);
    onboarding->setPage(Page::assistant);
    {
        // This view ends with its block. The flag set afterwards is a plain assignment that
        // signals nothing, so a new view is built to read the new answer.
        OnboardingView view(onboarding.get());
        EXPECT_EQ(view.addButton(0)->text(), u"Add to Claude");
        EXPECT_EQ(view.addButton(1)->text(), u"Add to Cursor");
        EXPECT_EQ(view.addButton(2), nullptr);
        EXPECT_FALSE(view.addButton(1)->isEnabled());
        EXPECT_TRUE(view.installNote()->isVisibleTo(&view));
    }

    AssistantsModel::assumeInApplications() = true;
    OnboardingView view(onboarding.get());
    view.addButton(1)->click();
    AssistantsModel::assumeInApplications() = false;
    AssistantsModel::home() = QDir::homePath();

    EXPECT_TRUE(QFileInfo(home.filePath(u".cursor/mcp.json"_qs)).isFile());
    EXPECT_TRUE(view.addedLabel(1)->isVisibleTo(&view));
    EXPECT_FALSE(view.addedLabel(0)->isVisibleTo(&view));
    EXPECT_TRUE(view.assistantMessage()->text().startsWith(u"Quit and reopen Cursor"));
}

// --- Sample page

TEST_F(OnboardingViewTest, a_failing_add_shows_the_orange_line_and_start_empty_still_ends)
{
    FailingStore failing;
    Business *other = businessFailingToAddSamples(failing);
    const auto onboarding = make(other);
    onboarding->setPage(Page::sample);
    OnboardingView view(onboarding.get());
    EXPECT_FALSE(view.failureLabel()->isVisibleTo(&view));

    view.addSampleButton()->click();

    EXPECT_TRUE(view.failureLabel()->isVisibleTo(&view));
    EXPECT_EQ(view.failureLabel()->text(), onboarding->failureText());
    EXPECT_FALSE(view.failureLabel()->text().isEmpty());
    // A failed add takes away neither choice: the user can try again or start empty.
    EXPECT_TRUE(view.startEmptyButton()->isVisibleTo(&view));
    EXPECT_TRUE(view.addSampleButton()->isVisibleTo(&view));

    view.startEmptyButton()->click();

    EXPECT_FALSE(onboarding->isPresented());
    EXPECT_TRUE(settings->value(Onboarding::doneKey).toBool());
}

TEST_F(OnboardingViewTest, the_presenter_shows_the_sheet_until_the_welcome_ends)
{
    QWidget window;
    DialogPresenter presenter(&window);
    const auto onboarding = make(business);
    // Suspended before the sheet is presented, so the sheet has to wait and current() stays null
    // until the suspension is lifted.
    presenter.setSuspended(true);

    OnboardingView::present(onboarding.get(), &presenter);
    EXPECT_EQ(presenter.current(), nullptr) << "waits behind the lock";
    presenter.setSuspended(false);
    auto *sheet = qobject_cast<OnboardingView *>(presenter.current());
    ASSERT_NE(sheet, nullptr);
    EXPECT_EQ(sheet->windowModality(), Qt::WindowModal);
    CatalogViewTesting::grab(*sheet, u"onboarding-presented.png"_qs);

    sheet->skipButton()->click();

    // The presenter has let go of the sheet by the time click() returns, without a turn of the
    // event loop.
    EXPECT_EQ(presenter.current(), nullptr);
}

TEST_F(OnboardingViewTest, grabs_each_page)
{
    FakeAssistants assistants;
    assistants.connected.insert(u"cursor"_qs);
    assistants.message = OnboardingAssistants::Message {
        u"Added"_qs, u"Claude now knows Quillmoor. Restart Claude to use it."_qs};
    business->setName(u"Studio Nord"_qs);
    business->setCurrencyCode(u"EUR"_qs);
    const auto onboarding = make(business, &assistants);
    OnboardingView view(onboarding.get());
    view.show();

    for (const auto &[page, name] : {std::pair {Page::business, "onboarding-business.png"},
             std::pair {Page::assistant, "onboarding-assistant.png"},
             std::pair {Page::sample, "onboarding-sample.png"}}) {
        onboarding->setPage(page);
        // Several colours in the picture show that the page was really painted and isn't one blank
        // area.
        EXPECT_TRUE(CatalogViewTesting::hasSeveralColours(
            CatalogViewTesting::grab(view, QString::fromLatin1(name))));
    }
    // The loop ends on the sample page, where the failure line is, and setting the text directly
    // needs no broken store.
    onboarding->setFailure(u"The sample data couldn't be added."_qs);
    CatalogViewTesting::grab(view, u"onboarding-failure.png"_qs);
}
