/*
 * Turns the assistant's JSON arguments into a new or changed invoice or quote draft. create() and
 * update() each open a DocumentSession on a child context of the runner's, let work() apply the
 * arguments, then let store() save the session and after it the runner. Within work(), apply()
 * sets the document's own fields first, then applyLines() removes, changes and adds lines, and
 * discounts and the check of the total come last, because later steps read the currency, language
 * and client set earlier. Bad input is thrown as AssistantError, and the session is discarded on
 * the way out, so a failing call saves none of its edits. update() also gives the event loop one
 * turn before saving and starts over once if the document was changed in that time.
 */
#include "core/assistant/DraftTools.h"

#include "core/assistant/ArgumentValues.h"
#include "core/assistant/AssistantActions.h"
#include "core/assistant/AssistantError.h"
#include "core/assistant/CatalogLines.h"
#include "core/assistant/ClientTools.h"
#include "core/assistant/DocumentDetails.h"
#include "core/assistant/DocumentReview.h"
#include "core/assistant/ServiceDates.h"
#include "core/documents/DocumentSession.h"
#include "core/documents/DocumentTotals.h"
#include "core/documents/TimeInvoicing.h"
#include "core/documents/TimeMath.h"
#include "core/model/Business.h"
#include "core/model/Client.h"
#include "core/model/Discount.h"
#include "core/model/Document.h"
#include "core/model/Fee.h"
#include "core/model/LineItem.h"
#include "core/model/TimeEntry.h"
#include "core/store/Context.h"
#include "core/values/Currencies.h"

#include <QScopeGuard>
#include <QSet>

#include <qcoro/qcorotimer.h>

#include <chrono>
#include <functional>
#include <algorithm>
#include <memory>

namespace {

// Whether `changes` of `context` reach the document `id`: the document itself, or a line,
// discount or fee of it. Another writer's line that isn't loaded there counts too.
bool reaches(const ObjectChanges &changes, const Context &context, const ObjectID &id)
{
    // Finds the document a line, discount or fee belongs to. A nested line is followed up to its
    // top-level line, whose document is the one taken. Other records, the document itself among
    // them, give null, so callers compare the record's own ID as well.
    const auto ownerOf = [](const Record *record) -> const Document * {
        if (const auto *line = dynamic_cast<const LineItem *>(record)) {
            while (line->parent())
                line = line->parent();
            return line->document();
        }
        if (const auto *discount = dynamic_cast<const Discount *>(record))
            return discount->document();
        if (const auto *fee = dynamic_cast<const Fee *>(record))
            return fee->document();
        return nullptr;
    };
    for (const QList<Record *> *records : {&changes.inserted, &changes.updated, &changes.deleted}) {
        for (const Record *record : *records) {
            const Document *owner = ownerOf(record);
            if (record->objectID() == id || (owner && owner->objectID() == id))
                return true;
        }
    }
    const QLatin1StringView parts[] = {QLatin1StringView(LineItem::entityName),
        QLatin1StringView(Discount::entityName), QLatin1StringView(Fee::entityName)};
    // Merged changes come as bare IDs, without records. An ID of another entity is skipped, and a
    // part that is loaded is traced to its document. A part that isn't loaded can't be traced, so
    // it counts as a hit: the cost is one needless second try, while missing it could overwrite
    // someone's work.
    for (const QList<ObjectID> *ids :
        {&changes.merged.inserted, &changes.merged.updated, &changes.merged.deleted}) {
        for (const ObjectID &merged : *ids) {
            if (merged == id)
                return true;
            const QString entity = merged.entity() ? merged.entity()->name : QString();
            if (std::find(std::begin(parts), std::end(parts), entity) == std::end(parts))
                continue;
            const Record *loaded = context.registeredObject(merged);
            const Document *owner = loaded ? ownerOf(loaded) : nullptr;
            if (!loaded || (owner && owner->objectID() == id))
                return true;
        }
    }
    return false;
}

// Free texts as the assistant sent them: a string as it stands, a number as its text.
std::optional<QString> rawText(const std::optional<JSON> &value)
{
    // Null, booleans, arrays and objects give nothing, so the caller leaves the field alone. An
    // empty string is still a value and does replace the text.
    if (!value)
        return std::nullopt;
    switch (value->type()) {
    case JSON::Type::string:
        return value->string();
    case JSON::Type::integer:
        return QString::number(*value->intValue());
    case JSON::Type::floating:
        return JSON::decimalText(*value->doubleValue());
    default:
        return std::nullopt;
    }
}

// Keeps an absent argument apart from false: absent means "leave as it is", while false may undo
// something, as in setExempt().
std::optional<bool> flag(const JSON &arguments, const QString &key)
{
    const std::optional<JSON> value = arguments[key];
    return value ? value->boolValue() : std::nullopt;
}

// A missing key or a value that isn't an array gives an empty list, so callers can loop without
// checking and simply do nothing.
QList<JSON> elements(const JSON &arguments, const QString &key)
{
    const std::optional<JSON> value = arguments[key];
    const std::optional<JSON::Array> array = value ? value->array() : std::nullopt;
    return array ? *array : QList<JSON>();
}

// The line after which new top-level lines are placed; null for a document without lines.
LineItem *lastTopLevel(const Document &document)
{
    const QList<LineItem *> items = document.sortedItems();
    return items.isEmpty() ? nullptr : items.last();
}

// The line added that took the total too far, as checking after each one would have named it:
// the lines are added back one by one, from none; the call fails anyway, so the figures
// written meanwhile don't matter. Without one, the caller's check of the whole says so.
void refuseTooLarge(const Document &document, const QList<std::pair<LineItem *, bool>> &added)
{
    // All figures are remembered and zeroed before the first is put back, so each check sees only
    // the document's other lines plus the added ones up to this point. If A and B together still
    // fit and C goes over, the first two passes find no overflow and the third names C.
    QList<std::pair<qint64, qint64>> figures;
    for (const auto &[line, given] : added) {
        figures.append({line->quantityThousandths(), line->unitPriceMinorUnits()});
        line->setQuantityThousandths(0);
        line->setUnitPriceMinorUnits(0);
    }
    for (qsizetype i = 0; i < added.size(); ++i) {
        LineItem *line = added[i].first;
        line->setQuantityThousandths(figures[i].first);
        line->setUnitPriceMinorUnits(figures[i].second);
        // Only lines whose element gave figures itself can be named. The others are put back
        // without a check, and their figures count in the checks that follow.
        if (added[i].second && DocumentTotals::calculate(document).overflowed)
            throw AssistantError(CatalogLines::totalTooLargeWith(*line));
    }
}

// Sets the exemption together with its legal note. The note is written in the document's language
// at this moment, so a language argument must be applied before. False clears the note only if the
// document was exempt; without a value nothing changes.
void setExempt(DocumentSession &session, std::optional<bool> exempt,
    QString (*note)(DocumentLanguage))
{
    Document &document = *session.document();
    if (!exempt)
        return;
    if (*exempt) {
        session.setTaxExempt(true);
        document.setTaxExemptNote(note(document.language()));
    } else if (document.taxExempt()) {
        session.setTaxExempt(false);
        document.setTaxExemptNote(QString());
    }
}

void removeDiscounts(DocumentSession &session)
{
    for (Discount *discount : session.document()->discounts())
        session.deleteDiscount(discount);
}

} // namespace

DraftTools::DraftTools(AssistantActions &runner)
    : m_runner(runner)
{ }

// Applies the arguments in a fixed order, whatever their order in the JSON, and returns the notes
// for the answer. It may throw after part of the work is done, so it must run under work(), which
// discards the session then.
QStringList DraftTools::apply(const JSON &arguments, DocumentSession &session) const
{
    QStringList notes;
    if (!arguments.object())
        return notes;
    Document &document = *session.document();

    // An absent or null date, or one that gives no day, keeps the date the document has.
    const std::optional<JSON> issueDate = arguments[QStringLiteral("issue_date")];
    if (issueDate && !issueDate->isNull()) {
        if (const auto date = ArgumentValues::day(*issueDate, m_runner.calendar()))
            session.setIssueDate(*date);
    }
    if (const std::optional<JSON> terms = arguments[QStringLiteral("payment_terms_days")]) {
        // Held to 0 to 365 days before the cast, so the value always fits 16 bits: 400 becomes 365
        // and -5 becomes 0.
        if (const std::optional<int64_t> days = terms->intValue())
            session.setPaymentTerms(static_cast<int16_t>(std::clamp<int64_t>(*days, 0, 365)));
    }
    // Must come before the discounts: discount_amount is converted to minor units in the
    // document's currency as it stands by then.
    if (const std::optional<JSON> currency = arguments[QStringLiteral("currency")]) {
        if (const std::optional<QString> text = currency->text()) {
            const QString code = text->toUpper();
            // Set as given: converting the prices is the user's decision, not the assistant's.
            if (!Currencies::isKnown(code)) {
                throw AssistantError(
                    u'\u201c' + *text + QStringLiteral("\u201d isn't a currency code, e.g. EUR."));
            }
            document.setCurrencyCode(code);
        }
    }
    // Must come before the exemption flags and the time lines, which both write text in the
    // document's language.
    if (const std::optional<JSON> language = arguments[QStringLiteral("language")]) {
        if (const std::optional<QString> text = language->text()) {
            const std::optional<DocumentLanguage> found = ArgumentValues::language(*text);
            if (!found)
                throw AssistantError(
                    QStringLiteral("Documents can be in en, de, fr, es, nl or it."));
            document.setLanguageCode(rawValue(*found));
        }
    }
    // The title loses the spaces around it; intro and footer are stored exactly as given.
    if (const auto title = rawText(arguments[QStringLiteral("title")]))
        document.setTitle(title->trimmed());
    if (const auto intro = rawText(arguments[QStringLiteral("intro")]))
        document.setIntroText(*intro);
    if (const auto footer = rawText(arguments[QStringLiteral("footer")]))
        document.setOutroText(*footer);
    // Runs before the lines on purpose: addUnbilledTime() fills in the delivery dates only where
    // none are set, so a service date given in the same call wins over the dates of the time
    // entries.
    if (const std::optional<JSON> service = arguments[QStringLiteral("service_date")]) {
        if (const std::optional<QString> text = service->text())
            ServiceDates::set(*text, document, m_runner.now(), m_runner.calendar());
    }
    setExempt(session, flag(arguments, QStringLiteral("reverse_charge")),
        &DocumentReview::reverseChargeNote);
    setExempt(
        session, flag(arguments, QStringLiteral("outside_eu")), &DocumentReview::outsideEUNote);
    // Comes after the two flags above, so an explicit tax_exempt has the last word over what they
    // set, and an explicit note below replaces the standard one.
    if (const std::optional<bool> exempt = flag(arguments, QStringLiteral("tax_exempt")))
        session.setTaxExempt(*exempt);
    if (const auto note = rawText(arguments[QStringLiteral("tax_exempt_note")]))
        document.setTaxExemptNote(*note);

    // Whether the total overflowed as the lines left it, when nothing changed it since.
    std::optional<bool> overflowed = applyLines(arguments, session, notes);

    // One whole-document discount at most: each key replaces what is there.
    if (const std::optional<JSON> percent = arguments[QStringLiteral("discount_percent")]) {
        // A discount changes the total, so the verdict from the lines no longer holds and the
        // check at the end must add up again.
        overflowed.reset();
        if (const std::optional<double> number = ArgumentValues::number(*percent)) {
            // The old discounts go before the new value is looked at, so 0 simply removes them.
            // Over 100 throws after the removal, which the discarded session undoes.
            removeDiscounts(session);
            if (*number > 100)
                throw AssistantError(QStringLiteral("A discount can't be over 100%."));
            if (*number > 0) {
                // Stored in basis points, hundredths of a percent: 12.5 becomes 1250.
                session.addDiscount(Totals::DiscountKind::percentage)
                    ->setBasisPoints(static_cast<int32_t>(ArgumentValues::scaled(*number, 2)));
            }
        }
    }
    // Comes after the percentage and removes discounts again, so when both keys are given only the
    // fixed amount stays.
    if (const std::optional<JSON> amount = arguments[QStringLiteral("discount_amount")]) {
        overflowed.reset();
        removeDiscounts(session);
        const int64_t minor = ArgumentValues::minorUnits(
            *amount, document.currencyCode(), QStringLiteral("discount"), false);
        // An amount of 0 leaves the document without a discount instead of adding an empty one.
        if (minor >= 1)
            session.addDiscount(Totals::DiscountKind::fixed)->setAmountMinorUnits(minor);
    }
    // Refused rather than pinned, whatever took it there (the tax, another line). Added up once
    // more only if something changed since the lines: on a long document each adding up reads
    // every line.
    if (overflowed.has_value() ? *overflowed : DocumentTotals::calculate(document).overflowed)
        throw AssistantError(QStringLiteral("The document's total would be more than Quillmoor can "
                                            "add up. Use smaller quantities or prices."));
    return notes;
}

// Works in the order remove, change, add, unbilled time, copy. Returns whether the total
// overflowed after add_lines, or nothing if no lines were added or later steps changed the lines
// again; the caller must then add up itself.
std::optional<bool> DraftTools::applyLines(
    const JSON &arguments, DocumentSession &session, QStringList &notes) const
{
    Document &document = *session.document();

    if (arguments[QStringLiteral("remove_lines")]) {
        const QList<LineItem *> lines = document.linesInOrder();
        QSet<int64_t> unique;
        for (const JSON &element : elements(arguments, QStringLiteral("remove_lines"))) {
            if (const std::optional<int64_t> number = element.intValue())
                unique.insert(*number);
        }
        QList<int64_t> numbers(unique.begin(), unique.end());
        std::sort(numbers.begin(), numbers.end(), std::greater<>());
        // Highest first: a number past the end fails before anything is deleted.
        for (const int64_t number : std::as_const(numbers)) {
            if (number < 1 || number > lines.size())
                throw AssistantError(
                    QStringLiteral("There's no line ") + QString::number(number) + u'.');
            LineItem *line = lines.at(number - 1);
            // A line that already went with an earlier deletion is passed over, so it isn't
            // deleted twice.
            if (!line->isDeleted() && line->managedObjectContext())
                session.deleteLine(line);
        }
    }

    const QList<JSON> changes = elements(arguments, QStringLiteral("change_lines"));
    if (!changes.isEmpty()) {
        // Read again after the removals, so the numbers in change_lines count the lines as they
        // are now, not as they were before remove_lines.
        const QList<LineItem *> lines = document.linesInOrder();
        for (const JSON &element : changes) {
            const std::optional<JSON> given
                = element.object() ? element[QStringLiteral("line")] : std::nullopt;
            const std::optional<int64_t> number = given ? given->intValue() : std::nullopt;
            if (!number || *number < 1 || *number > lines.size()) {
                const std::optional<QString> text = rawText(given);
                throw AssistantError(QStringLiteral("change_lines: there's no line ")
                    + text.value_or(QStringLiteral("?"))
                    + QStringLiteral(" (lines are numbered from 1)."));
            }
            notes += CatalogLines::fill(*lines.at(*number - 1), element, session);
        }
    }

    // The lines go last, all made at once; the document's total is checked once for them all:
    // each check, like each line placed on its own, read every line, and hundreds of lines
    // took seconds.
    const QList<JSON> adding = elements(arguments, QStringLiteral("add_lines"));
    // One line is made for each element, in the same order, so made and adding share their index
    // in the loop below.
    const QList<LineItem *> made
        = adding.isEmpty() ? QList<LineItem *>() : session.appendLines(adding.size());
    QList<std::pair<LineItem *, bool>> added;
    for (qsizetype i = 0; i < adding.size(); ++i) {
        const JSON &element = adding.at(i);
        LineItem *line = made.at(i);
        const std::optional<JSON> item
            = element.object() ? element[QStringLiteral("catalog_item")] : std::nullopt;
        // The catalog item fills the line first and the element's own fields go on top, so a price
        // given along with an item replaces the item's price.
        if (item && !item->isNull())
            session.fillFrom(*CatalogLines::catalogItem(*item, session.context()), line);
        notes += CatalogLines::fill(*line, element, session, false);
        added.append({line, CatalogLines::givesFigures(element)});
    }
    // Stays empty when nothing was added, which tells the caller that the total hasn't been
    // checked yet.
    std::optional<bool> overflowed;
    if (!added.isEmpty()) {
        overflowed = DocumentTotals::calculate(document).overflowed;
        // Names the line, or leaves every figure as it was for the caller's refusal.
        if (*overflowed)
            refuseTooLarge(document, added);
    }

    if (flag(arguments, QStringLiteral("add_unbilled_time")).value_or(false)) {
        overflowed.reset();
        addUnbilledTime(session, notes);
    }

    // Appends only the lines of the client's last invoice, after all lines added so far; its
    // discounts, texts and dates aren't taken over. The document itself is left out of the search,
    // so an invoice never copies its own lines.
    if (flag(arguments, QStringLiteral("copy_last_invoice")).value_or(false)) {
        overflowed.reset();
        const Document *last = document.client()
            ? DocumentReview::lastInvoice(*document.client(), &document)
            : nullptr;
        if (!last)
            throw AssistantError(
                QStringLiteral("There's no earlier invoice for this client to copy."));
        for (const LineItem *old : last->sortedItems()) {
            // The last line is looked up anew each time, so every copy lands behind the one before
            // and the order of the old invoice is kept.
            LineItem *copied = session.addLine(lastTopLevel(document), nullptr);
            CatalogLines::copy(*old, *copied);
            // Starts at null for each parent, so the first child opens the group under its copied
            // parent and each further one follows its sibling.
            LineItem *previous = nullptr;
            for (const LineItem *oldChild : old->sortedChildren()) {
                previous = session.addLine(previous, copied);
                CatalogLines::copy(*oldChild, *previous);
            }
        }
        notes.append(QStringLiteral("Copied the lines of ") + last->number() + u'.');
    }
    return overflowed;
}

// Bills the client's open time as lines grouped by project and placed last. No client is an error,
// but a client without open time is only a note, so the rest of the call still goes through.
void DraftTools::addUnbilledTime(DocumentSession &session, QStringList &notes) const
{
    Document &document = *session.document();
    const Client *local = document.client();
    // The call's own copy: the session's may hold entries its own lines already bill.
    auto *client = local
        ? static_cast<Client *>(m_runner.context()->existingObject(local->objectID()))
        : nullptr;
    if (!client)
        throw AssistantError(QStringLiteral("Pick the client first: unbilled time is per client."));
    const Business *business = m_runner.business();
    if (!business)
        throw AssistantError(QStringLiteral("Your business details can't be read."));

    // Entries that lines of this session already bill, but that aren't saved yet, still look
    // unbilled in the call's own context. Without this list, they would be billed twice.
    const QList<QUuid> pending = session.pendingTimeEntryIDs();
    const int64_t rounding = business->timeRoundingMinutes();
    QList<TimeEntry *> entries;
    int64_t seconds = 0;
    for (TimeEntry *entry : DocumentReview::unbilledTime(*client, *business).entries) {
        if (pending.contains(entry->uuid()))
            continue;
        entries.append(entry);
        // Each entry is rounded on its own with the same step that the lines get below, so the
        // hours in the note are the billed ones, not the raw ones.
        seconds += TimeMath::billedSeconds(*entry, rounding, entry->end().value_or(QDateTime()));
    }
    if (entries.isEmpty()) {
        notes.append(client->displayName() + QStringLiteral(" has no unbilled time."));
        return;
    }

    const int64_t rate = TimeMath::hourlyRate(client, *business);
    const DocumentLanguage language = document.language();
    session.addTimeLines(TimeInvoicing::lines(entries, TimeInvoicing::Grouping::byProject, rate,
                             rounding, language, QLocale(rawValue(language)),
                             m_runner.calendar().timeZone()),
        lastTopLevel(document));
    // Shown as hours and two-digit minutes: 3900 seconds give 3900 / 3600 = 1 and 300 / 60 = 5,
    // written 1:05.
    const int64_t shown = std::max<int64_t>(seconds, 0);
    notes.append(QStringLiteral("Added %1:%2 h of time; it's marked billed with this document.")
                     .arg(shown / 3600)
                     .arg(shown % 3600 / 60, 2, 10, QLatin1Char('0')));

    // Delivery dates are derived from the time only if the document has none; dates already set,
    // in this call or before, are kept.
    const std::optional<DeliveryKind> delivery
        = deliveryKindFromRawValue(document.deliveryKindRaw());
    if (!delivery || *delivery == DeliveryKind::none) {
        std::optional<QDateTime> first;
        std::optional<QDateTime> last;
        // Finds the earliest start and the latest end over all entries, whatever their order. An
        // entry without an end counts with its start.
        for (const TimeEntry *entry : std::as_const(entries)) {
            if (const std::optional<QDateTime> start = entry->start(); start && (!first || *start < *first))
                first = start;
            const std::optional<QDateTime> end = entry->end() ? entry->end() : entry->start();
            if (end && (!last || *end > *last))
                last = end;
        }
        if (first && last) {
            // Days are cut in the calendar's zone. Work within one day gives a service date; a
            // single entry from 23:00 to 01:00 touches two days and gives a service period.
            const DayCalendar &calendar = m_runner.calendar();
            const QDate firstDay = calendar.day(*first);
            const QDate lastDay = calendar.day(*last);
            document.setDeliveryStart(calendar.startOfDay(firstDay));
            if (firstDay == lastDay) {
                document.setDeliveryKind(DeliveryKind::serviceDate);
            } else {
                document.setDeliveryKind(DeliveryKind::servicePeriod);
                document.setDeliveryEnd(calendar.startOfDay(lastDay));
            }
        }
    }
    // The lines stay in the draft even without a rate; the note makes the assistant ask for it.
    if (rate == 0)
        notes.append(QStringLiteral("No hourly rate is set, so the time is at 0: ask for the rate."));
}

// Applies the arguments and drops lines left empty, without saving. Lines start out empty and are
// filled during apply(), so the clearing has to wait until it is done. On any exception the
// session is discarded and the exception passed on.
void DraftTools::work(const JSON &arguments, DocumentSession &session, QStringList &notes) const
{
    try {
        notes += apply(arguments, session);
        CatalogLines::removeEmptyLines(session);
    } catch (...) {
        session.discard();
        throw;
    }
}

// Saves the session into the runner's context and then the runner's context onward; the second
// save would miss the edits if it came first. The check, if given, runs directly before them, and
// its exception stops both. A failure anywhere discards the session.
void DraftTools::store(DocumentSession &session, const std::function<void()> &check) const
{
    try {
        if (check)
            check();
        session.save();
        m_runner.save();
    } catch (...) {
        session.discard();
        throw;
    }
}

// Throws if the document may no longer be written. It looks at the main context's record instead
// of the one passed in, since the call's own copy can still show a deleted or sent document as a
// draft; the passed one serves for its ID and, once deleted, its name.
void DraftTools::refuseChangedMeanwhile(const Document &document) const
{
    Context *main = m_runner.mainContext();
    auto *now = dynamic_cast<Document *>(main->existingObject(document.objectID()));
    if (!now || now->isDeleted()) {
        throw AssistantError(ArgumentValues::name(document)
            + QStringLiteral(" was deleted meanwhile, so it wasn't changed."));
    }
    if (!ArgumentValues::isDraft(*now)) {
        throw AssistantError(ArgumentValues::name(*now)
            + QStringLiteral(" isn't a draft any more, so it can't be changed (it's ")
            + m_runner.statusWord(*now) + QStringLiteral(")."));
    }
    // A client or other record deleted meanwhile: the store refuses to link to it.
    m_runner.refuseEditingConflict(now);
}

// Makes a new draft, fills it from the arguments and saves it. The kind and client are settled
// before a session exists, so a wrong kind fails with nothing to undo. Without a kind it is an
// invoice.
AssistantActions::Answer DraftTools::create(const JSON &arguments) const
{
    DocumentKind kind = DocumentKind::invoice;
    const std::optional<JSON> kindValue = arguments[QStringLiteral("kind")];
    if (const std::optional<QString> text = kindValue ? kindValue->text() : std::nullopt) {
        if (*text == u"quote")
            kind = DocumentKind::quote;
        else if (*text != u"invoice")
            throw AssistantError(QStringLiteral("kind is invoice or quote."));
    }
    // Needed here already, because the document is created with its date; without a usable one it
    // is dated now.
    std::optional<QDateTime> issueDate;
    if (const std::optional<JSON> date = arguments[QStringLiteral("issue_date")])
        issueDate = ArgumentValues::day(*date, m_runner.calendar());
    const std::optional<JSON> clientValue = arguments[QStringLiteral("client")];
    const Client *client = ClientTools(m_runner).lookup(clientValue, false);

    // The session saves its parent too; the runner's save then takes the call into the store.
    Context drafts(m_runner.context());
    // Declared after its context so that it is destroyed before it; the session works on records
    // that live in there.
    const std::unique_ptr<DocumentSession> session = DocumentSession::newDocument(
        kind, client, &drafts, issueDate.value_or(m_runner.now()));
    session->document()->setMadeBy(m_runner.assistantName());
    QStringList notes;
    work(arguments, *session, notes);
    store(*session);

    // The session's document belongs to the child context, which ends with this function. The host
    // and the answer need the saved record in the runner's context, so it is looked up there by
    // its UUID.
    FetchRequest request;
    request.predicate = Predicate::equal(QStringLiteral("uuid"), session->document()->uuid());
    const QList<Document *> found = m_runner.context()->fetchAs<Document>(request);
    if (found.isEmpty())
        throw AssistantError(QStringLiteral("The draft wasn't saved."));
    Document *document = found.first();
    if (AssistantHost *host = m_runner.host())
        host->didChange(document);
    if (!clientValue)
        notes.append(QStringLiteral("No client yet."));
    const QString summary = QStringLiteral("Made draft ")
        + (kind == DocumentKind::quote ? QStringLiteral("quote ") : QStringLiteral("invoice "))
        + document->number();
    return m_runner.answer(*document, summary, notes);
}

// A coroutine that suspends once, between the work and the save. The arguments are taken by value
// because a reference could dangle after the suspension; for the same reason, this object and its
// runner must live until the task ends.
QCoro::Task<AssistantActions::Answer> DraftTools::update(JSON arguments) const
{
    Document *document = DocumentDetails(m_runner).find(arguments[QStringLiteral("document")]);
    if (!ArgumentValues::isDraft(*document)) {
        throw AssistantError(ArgumentValues::name(*document)
            + QStringLiteral(" isn't a draft any more, so it can't be changed (it's ")
            + m_runner.statusWord(*document) + QStringLiteral(")."));
    }
    m_runner.refuseEditingConflict(document);

    QStringList notes;
    // The window takes a turn between the work and its save: a long document's hundreds of new
    // lines and their save held it together. Nothing of the call is seen before the save, and
    // what the window or another writer did meanwhile is checked again right before it. When
    // another call, the window or another writer saved the same document meanwhile, the work is
    // done again from what they saved, and saved in the same turn: its lines' places and the
    // total, worked out before, would overwrite theirs.
    for (bool firstTry = true;; firstTry = false) {
        // Each try gets a fresh child context and session, so nothing of an abandoned try carries
        // over into the next.
        Context drafts(m_runner.context());
        auto *local = static_cast<Document *>(drafts.existingObject(document->objectID()));
        if (!local)
            throw AssistantError(QStringLiteral("The draft wasn't saved."));
        const std::unique_ptr<DocumentSession> session = DocumentSession::openingDocument(*local);
        // The second try writes its notes again, so those of the first must go or the answer would
        // list them twice.
        notes.clear();
        const std::optional<JSON> clientValue = arguments[QStringLiteral("client")];
        try {
            // The client is set before the work, since unbilled time and copying the last invoice
            // both go by the document's client. A null client leaves the present one. work() only
            // discards for its own failures, so this step has to do it itself.
            if (clientValue && !clientValue->isNull())
                session->setClient(ClientTools(m_runner).lookup(clientValue, true));
        } catch (...) {
            session->discard();
            throw;
        }
        work(arguments, *session, notes);
        // Only the first try waits. The second goes straight from its work to the save without
        // suspending, so the loop runs at most twice, even if the document keeps changing.
        if (firstTry) {
            Context *main = m_runner.mainContext();
            // Shared with the handler, which sets it when a change in the main context touches
            // this document. Once set, it stays set, whatever changes follow.
            auto reached = std::make_shared<bool>(false);
            const QMetaObject::Connection watching = QObject::connect(main,
                &Context::objectsDidChange,
                [reached, main, id = document->objectID()](const ObjectChanges &changes) {
                    *reached = *reached || reaches(changes, *main, id);
                });
            // Covers the ways out that skip the disconnect below, such as the coroutine being
            // destroyed while it sleeps. Disconnecting a second time does nothing.
            const auto unwatch = qScopeGuard([watching] { QObject::disconnect(watching); });
            // A sleep of zero still goes back to the event loop, which lets waiting window events
            // run before the save.
            co_await QCoro::sleepFor(std::chrono::milliseconds(0));
            // What reached the main context in this turn is told now, not after the save.
            main->processPendingChanges();
            QObject::disconnect(watching);
            // The finished work is thrown away. If the document was deleted or is no longer a
            // draft, the call ends here with that message instead of doing the work again.
            if (*reached) {
                session->discard();
                refuseChangedMeanwhile(*document);
                // The call's own context holds the records as they were: read them again.
                m_runner.context()->refreshAllObjects();
                continue;
            }
        }
        // Checked on both tries, even if no change was noticed, because this is the last moment
        // before the edits are written.
        store(*session, [&] { refuseChangedMeanwhile(*document); });
        break;
    }

    // Told only after the save succeeded, so the host never hears of a change that was discarded.
    if (AssistantHost *host = m_runner.host())
        host->didChange(document);
    co_return m_runner.answer(
        *document, QStringLiteral("Updated ") + ArgumentValues::name(*document), notes);
}
