/*
 * Tests when TemplateSettingsModel renders its sample document and which result its preview keeps.
 * The fixture gives the model a ManualTimer and a render function: firing the timer starts a
 * render, which stays open as a PendingRender until the test calls finish(). A test can therefore
 * end renders in any order or make one fail, and then read preview(). The colour tests use static
 * conversions alone.
 */
#include "ui/models/settings/TemplateSettingsModel.h"

#include "core/model/Business.h"
#include "core/model/Client.h"
#include "core/model/Document.h"
#include "core/store/Context.h"
#include "tests/core/documents/DocumentTesting.h"
#include "tests/support/ManualTimer.h"
#include "ui/pdf/DocumentPreview.h"

#include <QCoreApplication>
#include <QObject>

#include <qcoro/qcorosignal.h>

#include <gtest/gtest.h>

#include <deque>
#include <memory>
#include <stdexcept>

namespace {

// One render the test finishes by hand, with bytes or a failure.
class PendingRender : public QObject
{
    Q_OBJECT

public:
    // The awaiting render resumes in a later turn of the event loop.
    void finish(const QByteArray &pdf, bool fails = false)
    {
        // The outcome is stored before the signal goes out, because result() reads both members
        // once it resumes.
        m_pdf = pdf;
        m_fails = fails;
        emit done();
        QCoreApplication::processEvents();
        QCoreApplication::processEvents();
    }

    // Must already be waiting when finish() emits done(), as an earlier signal is not remembered.
    // It reads members after resuming, so the object has to live until then; the fixture keeps
    // every render in its deque.
    QCoro::Task<QByteArray> result()
    {
        co_await qCoro(this, &PendingRender::done);
        if (m_fails)
            throw std::runtime_error("render failed");
        co_return m_pdf;
    }

signals:
    void done();

private:
    QByteArray m_pdf;
    bool m_fails = false;
};

// Two turns of the event loop, so that follow-up work queued during the first is run as well.
void settle()
{
    QCoreApplication::processEvents();
    QCoreApplication::processEvents();
}

TEST(TemplateColor, reads_six_hex_digits_after_any_first_character)
{
    // Longer text keeps its last six digits: "#12345678" gives 345678. Text that is too short or
    // holds a character that is no hex digit gives the fallback 2F6FED.
    const struct
    {
        const char *name;
        QString hex;
        QRgb rgb;
    } rows[] = {
        {"white", u"#FFFFFF"_qs, 0xFFFFFF},
        {"black", u"#000000"_qs, 0x000000},
        {"lower_case", u"#2f6fed"_qs, 0x2F6FED},
        {"seven_digits", u"#1234567"_qs, 0x234567},
        {"eight_digits", u"#12345678"_qs, 0x345678},
        {"any_first_character", u"x00FF00"_qs, 0x00FF00},
        {"sign_alone", u"#"_qs, 0x2F6FED},
        {"empty", u""_qs, 0x2F6FED},
        {"not_hexadecimal", u"#12G456"_qs, 0x2F6FED},
        {"a_prefix_is_no_digit", u"#0x1234"_qs, 0x2F6FED},
    };
    for (const auto &row : rows) {
        SCOPED_TRACE(row.name);
        const QColor color = TemplateSettingsModel::color(row.hex);
        // QRgb keeps alpha in its top byte. The mask removes it, and alpha is checked on its own
        // below.
        EXPECT_EQ(color.rgb() & 0xFFFFFF, row.rgb);
        EXPECT_EQ(color.alpha(), 255);
    }
}

TEST(TemplateColor, writes_upper_case_rounding_halves_up)
{
    // 0.5 of 255 is 127.5, which rounds up to 128, or 80 in hex; cutting it off would give 7F.
    EXPECT_EQ(TemplateSettingsModel::hexString(QColor::fromRgbF(1, 0.5, 0)), u"#FF8000");
    EXPECT_EQ(TemplateSettingsModel::hexString(QColor(0x2f, 0x6f, 0xed)), u"#2F6FED");
    EXPECT_EQ(TemplateSettingsModel::hexString(QColor::fromHsv(0, 0, 0)), u"#000000");
}

class TemplateSettingsModelTest : public ::testing::Test
{
protected:
    TemplateSettingsModelTest()
    {
        business->setCurrencyCode(u"EUR"_qs);
        store.context()->save();
        // The model takes ownership of the timer. The raw pointer is kept first so that tests can
        // fire it, and it is valid only as long as the model lives.
        auto manual = std::make_unique<ManualTimer>();
        timer = manual.get();
        model = std::make_unique<TemplateSettingsModel>(business,
            [this](const Document &document, const Business &of) {
                // Recorded when the render starts, so a test can see what was rendered without
                // finishing it.
                renderedFor << of.name() + u'|' + document.client()->name();
                currencies << document.currencyCode();
                renders.push_back(std::make_unique<PendingRender>());
                return renders.back()->result();
            },
            std::move(manual));
    }

    // Edits a copy and hands it back whole, then settles so that the change has reached the timer
    // when the test goes on.
    void change(const std::function<void(TemplateSettings &)> &edit)
    {
        TemplateSettings settings = model->settings();
        edit(settings);
        model->setSettings(settings);
        settle();
    }

    // The model is declared last and so destroyed first, while the renders, the business and the
    // store it works with still exist.
    DocumentStore store;
    Business *business = Business::current(store.context(), QLocale(u"en_US"_qs));
    ManualTimer *timer = nullptr;
    std::deque<std::unique_ptr<PendingRender>> renders;
    QStringList renderedFor;
    QStringList currencies;
    std::unique_ptr<TemplateSettingsModel> model;
};

TEST_F(TemplateSettingsModelTest, the_accent_shows_the_normalised_text_and_stores_upper_case)
{
    // Three texts that are no colour and one valid lower-case text all show as the same accent.
    for (const QString &stored : {u"blue"_qs, u"#12345"_qs, u""_qs, u"#2f6fed"_qs}) {
        business->setAccentColorHex(stored);
        EXPECT_EQ(model->accent().rgb() & 0xFFFFFF, 0x2F6FED) << stored.toStdString();
    }
    EXPECT_EQ(business->accentColorHex(), u"#2f6fed") << "reading changes nothing";

    model->setAccent(QColor::fromRgbF(1, 0.5, 0));

    EXPECT_EQ(business->accentColorHex(), u"#FF8000");
}

TEST_F(TemplateSettingsModelTest, renders_once_after_the_last_quick_change)
{
    // Starting only begins the wait of 150 ms; the render itself comes when the timer fires.
    model->start();
    ASSERT_TRUE(timer->isWaiting());
    EXPECT_EQ(timer->lastDelay, std::chrono::milliseconds(150));
    EXPECT_TRUE(renders.empty()) << "nothing before the wait";
    timer->fire();
    ASSERT_EQ(renders.size(), 1u);
    renders[0]->finish("first");
    EXPECT_EQ(model->preview()->data(), QByteArray("first"));

    // Three changes fall into one wait, so a single fire() must bring the count of renders from 1
    // to 2, not to 4.
    change([](TemplateSettings &s) { s.showClientNumber = false; });
    change([](TemplateSettings &s) { s.showSellerContact = false; });
    change([](TemplateSettings &s) { s.design = TemplateDesign::bold; });
    timer->fire();

    EXPECT_EQ(renders.size(), 2u);
    EXPECT_EQ(model->preview()->data(), QByteArray("first")) << "kept until the new one comes";
}

TEST_F(TemplateSettingsModelTest, other_business_details_render_nothing)
{
    model->start();
    timer->fire();
    // The number of starts is compared later, which also catches a timer that was started and
    // stopped again.
    const int starts = timer->starts;

    business->setName(u"Brell Studio"_qs);
    settle();

    EXPECT_EQ(timer->starts, starts);
    EXPECT_FALSE(timer->isWaiting());

    change([](TemplateSettings &s) { s.footerNote = u"Thanks"_qs; });
    timer->fire();
    // The new name triggers no render of its own, but the next render reads the business as it is
    // then.
    EXPECT_EQ(renderedFor.last(), u"Brell Studio|Acme Inc.") << "the next render shows it";
}

TEST_F(TemplateSettingsModelTest, showing_the_pane_again_makes_the_sample_anew)
{
    model->start();
    timer->fire();
    ASSERT_EQ(currencies, QStringList({u"EUR"_qs}));

    // Changed in another pane while this one was hidden.
    business->setCurrencyCode(u"CHF"_qs);
    settle();
    // A second start() must build a new sample; reusing the old one would still show EUR.
    model->start();
    timer->fire();

    EXPECT_EQ(currencies, QStringList({u"EUR"_qs, u"CHF"_qs}));
}

TEST_F(TemplateSettingsModelTest, an_older_render_never_replaces_a_newer_one)
{
    model->start();
    timer->fire();
    change([](TemplateSettings &s) { s.font = TemplateFont::serif; });
    timer->fire();
    ASSERT_EQ(renders.size(), 2u);

    // Finished in reverse order on purpose: the result of the first render arrives last and must
    // be dropped.
    renders[1]->finish("newer");
    renders[0]->finish("older");

    EXPECT_EQ(model->preview()->data(), QByteArray("newer"));
}

TEST_F(TemplateSettingsModelTest, a_failed_render_clears_the_pdf_and_says_why)
{
    model->start();
    timer->fire();
    renders[0]->finish("good");
    EXPECT_FALSE(model->preview()->showsProgress());

    change([](TemplateSettings &s) { s.paperSize = PaperSize::letter; });
    timer->fire();
    renders[1]->finish({}, true);

    // The earlier PDF shows the old paper size, so it is removed instead of being left beside the
    // failure text, which is the message of the thrown exception.
    EXPECT_FALSE(model->preview()->data().has_value());
    EXPECT_EQ(model->preview()->failure(), std::optional<QString>(QStringLiteral("render failed")));
    EXPECT_FALSE(model->preview()->showsProgress()) << "a busy bar for good";
}

TEST_F(TemplateSettingsModelTest, the_sample_goes_with_the_model)
{
    model->start();
    timer->fire();
    ASSERT_NE(model->sample().document, nullptr);

    // Destroys the model together with its sample and timer, so the fixture's timer pointer must
    // not be used from here on.
    model.reset();
    settle();

    EXPECT_FALSE(store.context()->hasChanges());
    EXPECT_TRUE(store.context()->fetchAs<Document>(FetchRequest {}).isEmpty());
}

} // namespace

#include "TemplateSettingsModelTest.moc"
