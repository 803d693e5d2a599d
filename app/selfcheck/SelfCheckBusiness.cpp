/*
 * Checks the business record and the Numbering tab in the running app, and fills in the sample
 * studio's details. checkBusiness takes numbers and sets a name, then reads the store through a
 * second context to see whether the name got there. checkNumberingTab types one pattern after
 * another into the same field, and each step relies on the format the step before left on the
 * business. The expected number comes from Numbering::example each time, since it changes with the
 * format. Exceptions from numbering, the store read and the logo are turned into a failed check or
 * a substitute value.
 */
#include "app/selfcheck/SelfCheckBusiness.h"

#include "app/sample/SampleLogo.h"
#include "app/selfcheck/Accessibility.h"
#include "app/selfcheck/SelfCheckShared.h"
#include "app/selfcheck/Typing.h"
#include "core/documents/NumberFormat.h"
#include "core/documents/Numbering.h"
#include "core/model/Business.h"
#include "core/model/TaxRate.h"
#include "core/print/LogoImage.h"
#include "core/store/Context.h"
#include "core/store/FetchRequest.h"
#include "core/store/Store.h"
#include "core/values/Currencies.h"
#include "core/values/TaxPresets.h"

#include <QColor>
#include <QDateTime>
#include <QLineEdit>
#include <QPointer>

#include <memory>

namespace SelfCheck {

namespace {

using std::chrono::milliseconds;

// Shared by checkBusiness, which waits for it in the store file, and fillSampleBusiness, which
// sets it again as the name and as the account holder.
const QString sampleStudioName = QStringLiteral("Northwind Studio");

// What the store file holds, read through a context of its own rather than the main one.
QString savedBusinessName(Store &store)
{
    try {
        // The context lives just for this read. The name is returned as a QString of its own, so
        // nothing tied to the context outlives the block.
        const std::unique_ptr<Context> context = store.newContext();
        const QList<Business *> found = context->fetchAs<Business>(FetchRequest());
        // No record gives the same empty name as a failed read; either way the caller's comparison
        // with the studio name fails and its detail shows an empty saved name.
        return found.isEmpty() ? QString() : found.first()->name();
    } catch (const std::exception &) {
        return {};
    }
}

// The Numbering tab's preview for now; "?" when the pattern can't make one.
QString invoiceExample(const Business &business)
{
    try {
        // Follows the format the business has at the time of the call, so callers ask again after
        // each change of pattern.
        return Numbering::example(
            NumberedKind::invoice, QDateTime::currentDateTime(), business, Numbering::calendar());
    } catch (const std::exception &) {
        // A "?" can't start with "RE-", so after a change of format it ends in a failed check
        // instead of an exception.
        return QStringLiteral("?");
    }
}

// Types into a field that may have gone meanwhile, then lets the pane take it in.
QCoro::Task<> typePattern(QLineEdit *field, const QString &pattern)
{
    // A missing field types nothing but still waits; the caller's check of the saved format then
    // shows the result.
    if (field)
        Typing::replace(field, pattern);
    co_await sleep(milliseconds(400));
}

// What the family records, in the order a passing run records it.
QStringList businessChecks()
{
    // The same texts are passed to check in checkBusiness, so rewording one means changing both
    // places.
    return {
        QStringLiteral("your business is created on first launch"),
        QStringLiteral("invoice numbers count up"),
        QStringLiteral("clients get their own numbers"),
        QStringLiteral("edits save themselves"),
    };
}

} // namespace

// Both pointers are used again after the wait for the autosaver, so the business and the store
// must outlive the whole task.
QCoro::Task<> checkBusiness(Business *business, Store *store)
{
    // Comes before the early return, so the checks are declared even when there is no business or
    // store to run them on.
    declare(businessChecks());
    if (!business || !store)
        co_return;
    const QString currency = business->currencyCode();
    const QString format = business->invoiceNumberFormat();
    // Holds for a business still on the default format, so it has to run before a pattern is
    // changed.
    check(QStringLiteral("your business is created on first launch"),
        !business->uuid().isNull() && Currencies::isKnown(currency)
            && format == Business::defaultInvoiceFormat(),
        QStringLiteral("currency %1, format %2").arg(currency, format));

    const DayCalendar calendar = Numbering::calendar();
    // One moment for all the numbers below. Reading the clock per call could compare numbers from
    // two years when a run crosses New Year.
    const QDateTime now = QDateTime::currentDateTime();
    const QString countsUp = QStringLiteral("invoice numbers count up");
    try {
        // Peeked before anything is assigned, because the first assigned number must be exactly
        // this one.
        const Numbering::Next peeked
            = Numbering::peek(NumberedKind::invoice, now, nullptr, *business, calendar);
        const QString first = Numbering::assign(NumberedKind::invoice, now, nullptr, *business, calendar);
        const QString second
            = Numbering::assign(NumberedKind::invoice, now, nullptr, *business, calendar);
        const NumberFormat pattern(business->invoiceNumberFormat(), true);
        // Counts on from the peek instead of a fixed start: with a peeked counter of 7, the first
        // number must be the peeked text and the second the pattern rendered with 8. Numbers used
        // up earlier therefore don't matter.
        const QString expected = pattern.render(peeked.counter + 1, now, QString(), calendar);
        const Numbering::Next peekedClient
            = Numbering::peek(NumberedKind::client, now, nullptr, *business, calendar);
        const QString client = Numbering::assign(NumberedKind::client, now, nullptr, *business, calendar);
        check(countsUp, first == peeked.number && second == expected, first + QStringLiteral(", ") + second);
        check(QStringLiteral("clients get their own numbers"),
            client == peekedClient.number && client.startsWith(u"C-"), client);
    } catch (const std::exception &error) {
        // All three numbers are taken before the first check is recorded, so an exception from any
        // of them is recorded once, under the invoice check, and the client check is not reached.
        check(countsUp, false, QString::fromUtf8(error.what()));
    }

    // An edit as the user makes it; nothing here saves, the app's autosaver must.
    business->setName(sampleStudioName);
    co_await sleep(milliseconds(1200));
    const QString saved = savedBusinessName(*store);
    const Context *const main = store->viewContext();
    // Without a main context nothing counts as unsaved, and the name read from the store decides
    // alone.
    const bool unsaved = main && main->hasChanges();
    check(QStringLiteral("edits save themselves"), !unsaved && saved == sampleStudioName,
        QStringLiteral("saved name \"%1\", unsaved changes %2")
            .arg(saved, unsaved ? QStringLiteral("true") : QStringLiteral("false")));
}

QCoro::Task<> checkNumberingTab(QWidget *settingsWindow, Business *business)
{
    if (!settingsWindow || !business)
        co_return;
    const QString example = invoiceExample(*business);
    expectContains(Accessibility::texts(settingsWindow), example,
        QStringLiteral("Numbering previews the next invoice number"));

    // The field is looked up by the text it shows, so it is found while the business still has the
    // default format.
    const QString defaultFormat = Business::defaultInvoiceFormat();
    // Found once: its text changes with every step.
    const QPointer<QLineEdit> field = Typing::field(settingsWindow, defaultFormat);
    if (!field) {
        check(QStringLiteral("the invoice format field can be edited"), false,
            QStringLiteral("field not found"));
        co_return;
    }

    const QString pattern = QStringLiteral("RE-{yyyy}-{####,y}");
    co_await typePattern(field.data(), pattern);
    check(QStringLiteral("a new format is saved"), business->invoiceNumberFormat() == pattern,
        business->invoiceNumberFormat());
    // The last two characters are enough to compare, as the new pattern pads to four digits: a
    // counter of 12 goes from "…12" to "…0012", and both end in "12".
    const QString next = invoiceExample(*business);
    // The counter runs on across the change: "…01" becomes "…0001".
    check(QStringLiteral("the preview follows the new format and keeps counting"),
        next.startsWith(u"RE-") && next.endsWith(example.right(2)),
        example + QStringLiteral(" → ") + next);
    // The texts are collected again, since those read earlier hold the old preview.
    expectContains(Accessibility::texts(settingsWindow), next, QStringLiteral("and shows it"));

    // Cut inside the year, so that one brace is never closed: "RE-{yyyy}" would be refused
    // for its missing counter instead.
    const QString broken = QStringLiteral("RE-{yyyy");
    co_await typePattern(field.data(), broken);
    expectContains(Accessibility::texts(settingsWindow),
        QStringLiteral("Every { needs a matching }."),
        QStringLiteral("a broken format explains itself"));
    // The field shows the broken text while the business must still hold the pattern from the step
    // before.
    check(QStringLiteral("a broken format is never saved"),
        business->invoiceNumberFormat() == pattern, business->invoiceNumberFormat());

    // Restores the format the walk started from, as the field was found by that very text.
    co_await typePattern(field.data(), defaultFormat);
    check(QStringLiteral("the format can be put back"),
        business->invoiceNumberFormat() == defaultFormat, business->invoiceNumberFormat());
}

// Empty stands for both failures: no picture was drawn, or the normaliser threw.
QByteArray sampleLogo()
{
    const QByteArray png = SampleLogo::png(520, QColor::fromRgbF(0.18f, 0.44f, 0.93f, 1.0f));
    if (png.isEmpty())
        return {};
    try {
        return LogoImage::normalize(png);
    } catch (const std::exception &) {
        return {};
    }
}

void fillSampleBusiness(Business *business)
{
    if (!business)
        return;
    business->setName(sampleStudioName);
    business->setEmail(QStringLiteral("hello@northwind-studio.example"));
    business->setPhone(QStringLiteral("+49 30 1234567"));
    business->setWebsite(QStringLiteral("northwind-studio.example"));
    business->setAddressLine(QStringLiteral("Torstraße 12"));
    business->setPostalCode(QStringLiteral("10119"));
    business->setCity(QStringLiteral("Berlin"));
    business->setCountryCode(QStringLiteral("DE"));
    business->setCurrencyCode(QStringLiteral("EUR"));
    business->setTaxLabel(TaxLabel::vat);
    business->setVatID(QStringLiteral("DE123456789"));
    business->setAccountHolder(sampleStudioName);
    business->setBankName(QStringLiteral("Deutsche Bank"));
    business->setIban(QStringLiteral("DE89 3704 0044 0532 0130 00"));
    // One letter short, for the settings walk's warning; the walk corrects it.
    business->setBic(QStringLiteral("DEUTDEF"));
    business->setUpiID(QString());
    business->setLogoData(sampleLogo());
    // The rates go into the context the business belongs to; a business without one gets its
    // details but no rates.
    if (Context *context = business->managedObjectContext()) {
        try {
            (void)TaxRate::append(TaxPresets::rates(u"DE"), true, context);
        } catch (const std::exception &) {
            // Sample rates are a convenience; the business stays filled without them.
        }
    }
}

} // namespace SelfCheck
