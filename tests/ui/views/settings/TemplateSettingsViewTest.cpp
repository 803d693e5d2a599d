/*
 * Exercises the template pane, in which controls write the design of documents to the Business and
 * a preview shows the result. The fixture hands the pane's model a fake renderer that only counts
 * its calls and a timer that fires on demand, so no test waits for real time or makes a real PDF.
 * The preview starts only once the view is shown and the timer fires, which the last test follows
 * step by step.
 */
#include "ui/views/settings/TemplateSettingsView.h"

#include "core/model/Business.h"
#include "core/store/Context.h"
#include "tests/support/ManualTimer.h"
#include "tests/ui/views/settings/SettingsTesting.h"
#include "ui/models/settings/TemplateSettingsModel.h"
#include "ui/pdf/DocumentPreview.h"
#include "ui/views/pdf/DocumentPreviewView.h"
#include "ui/views/widgets/GrowingTextEdit.h"

#include <QButtonGroup>
#include <QCheckBox>
#include <QComboBox>
#include <QLabel>
#include <QPushButton>
#include <QTest>

#include <gtest/gtest.h>

#include <memory>

namespace {

// The view is the last member and so the first to be destroyed: its model holds the business and a
// renderer that writes to renders, and both must outlive it.
class TemplateSettingsViewTest : public ::testing::Test
{
protected:
    TemplateSettingsViewTest()
    {
        store.context()->save();
        auto manual = std::make_unique<ManualTimer>();
        // Keeps a plain pointer before the ownership moves into the model. It is good only as long
        // as the view lives.
        timer = manual.get();
        view = std::make_unique<TemplateSettingsView>(std::make_unique<TemplateSettingsModel>(
            business,
            [this](const Document &, const Business &) -> QCoro::Task<QByteArray> {
                ++renders;
                // The bytes needn't be a PDF, as the tests look at when a render happens and not
                // at its picture.
                co_return QByteArray("not a PDF");
            },
            std::move(manual)));
        view->resize(940, 660);
    }

    SettingsStore store;
    Business *business = store.business();
    ManualTimer *timer = nullptr;
    int renders = 0;
    std::unique_ptr<TemplateSettingsView> view;
};

TEST_F(TemplateSettingsViewTest, controls_write_the_business_at_once)
{
    QComboBox *design = view->designPicker();
    design->setCurrentIndex(design->findData(int(TemplateDesign::bold)));
    // setCurrentIndex() doesn't emit activated, the signal of a user's choice, so it is sent by
    // hand.
    emit design->activated(design->currentIndex());
    view->logoPositions()->button(int(LogoPosition::right))->click();
    view->qrCodeSwitch()->click();
    view->footerNote()->setFocus();
    QTest::keyClicks(view->footerNote(), u"Thanks"_qs);

    EXPECT_EQ(view->designSummary()->text(), u"A full-width colored header.");
    // Read back from the business rather than from the controls, to prove that each choice was
    // stored without any save step.
    const TemplateSettings stored = TemplateSettings::read(*business);
    EXPECT_EQ(stored.design, TemplateDesign::bold);
    EXPECT_EQ(stored.logoPosition, LogoPosition::right);
    EXPECT_FALSE(stored.showPaymentQRCode);
    EXPECT_EQ(stored.footerNote, u"Thanks");
    EXPECT_EQ(view->accentButton()->text(), u"#2F6FED");
}

TEST_F(TemplateSettingsViewTest, the_logo_hint_goes_once_a_logo_is_stored)
{
    EXPECT_FALSE(view->logoHint()->isHidden());
    EXPECT_EQ(view->logoHint()->text(), u"Add your logo in Settings › Business.");

    // The bytes are no real image. That some logo data is stored is enough to make the hint go.
    business->setLogoData(QByteArray("png"));
    SettingsTesting::settle();

    EXPECT_TRUE(view->logoHint()->isHidden());
}

TEST_F(TemplateSettingsViewTest, shows_progress_until_the_first_render)
{
    EXPECT_EQ(renders, 0) << "nothing before the pane shows";
    view->show();
    EXPECT_FALSE(view->previewView()->progress()->isHidden());
    EXPECT_EQ(view->previewView()->accessibleName(), u"Template preview");
    SettingsTesting::grab(*view, u"templates-pane"_qs);

    // Stands for the delay running out. settle() then lets the render finish, and the count of
    // exactly one shows that opening the pane didn't ask for several.
    timer->fire();
    SettingsTesting::settle();

    EXPECT_EQ(renders, 1);
    EXPECT_TRUE(view->previewView()->progress()->isHidden());
}

} // namespace
