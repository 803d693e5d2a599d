/*
 * Holds one e-mail while it is edited: fills subject and body from a template, makes the PDF
 * attachments and passes the result to the mail hook. Construction fills the text but makes no
 * file, so prepareAttachments() has to succeed before canSend() can turn true. Changing the
 * reminder or the invoice choice starts another preparation, and m_generation lets only the newest
 * run publish its outcome. m_filled remembers the last template text, which is how a refill tells
 * it from the user's own words.
 */
#include "ui/models/email/EmailComposition.h"

#include "ui/models/email/MailHandoff.h"
#include "ui/pdf/PDFExport.h"
#include "ui/pdf/PDFRenderer.h"
#include "ui/pdf/PDFSaving.h"
#include "ui/pdf/TemporaryPDFs.h"
#include "core/documents/LateFees.h"
#include "core/documents/Payments.h"
#include "core/documents/StatusAction.h"
#include "core/email/EmailDraft.h"
#include "core/email/EmailKind.h"
#include "core/email/EmailTemplates.h"
#include "core/model/Client.h"
#include "core/model/Document.h"
#include "core/values/PlainText.h"

#include <QCoreApplication>

namespace {

// The free functions here have no tr() of their own; naming the class as context keeps their
// strings with its other translations.
QString tr(const char *text)
{
    return QCoreApplication::translate("EmailComposition", text);
}

// The error must not be null, as rethrowing needs an exception. Handlers are tried in order, so
// the types with a message() come before the general std::exception.
QString reasonOf(const std::exception_ptr &error)
{
    try {
        std::rethrow_exception(error);
    } catch (const PDFRenderer::Failure &failure) {
        return failure.message();
    } catch (const PDFExport::FileError &failure) {
        return failure.message();
    } catch (const TemporaryPDFs::Error &failure) {
        return failure.message();
    } catch (const std::exception &failure) {
        return QString::fromUtf8(failure.what());
    } catch (...) {
        return tr("Unknown error.");
    }
}

// "The PDF couldn't be made: " and the reason, unless the reason is that sentence already.
QString preparationFailure(const std::exception_ptr &error)
{
    try {
        std::rethrow_exception(error);
    } catch (const PDFRenderer::Failure &failure) {
        if (failure.kind() == PDFRenderer::Failure::Kind::printing)
            return failure.message();
    } catch (...) {
    }
    // A renderer failure of a kind other than printing also gets here, because its handler ends
    // without returning.
    return tr("The PDF couldn't be made: %1").arg(reasonOf(error));
}

int64_t saturatingAdd(int64_t a, int64_t b)
{
    int64_t sum = 0;
    // Two numbers can only overflow when they share a sign, so the sign of b picks the limit: the
    // maximum plus 1 stays the maximum, the minimum plus -1 the minimum.
    if (__builtin_add_overflow(a, b, &sum))
        return b > 0 ? std::numeric_limits<int64_t>::max() : std::numeric_limits<int64_t>::min();
    return sum;
}

} // namespace

EmailComposition::PDFMaker EmailComposition::PDFMaker::real()
{
    return {
        [](const Document &document, const Business &business) {
            return PDFSaving::temporaryFile(document, business);
        },
        [](const Document &document, const ReminderDetails &details, const Business &business) {
            return PDFSaving::reminderFile(document, details, business);
        },
    };
}

EmailComposition::Clock EmailComposition::Clock::system()
{
    // The time is asked for anew at each fill, while the calendar is taken once, when the clock is
    // made.
    return {[] { return QDateTime::currentDateTimeUtc(); }, DayCalendar::system()};
}

EmailComposing::Factory EmailComposition::factory()
{
    return [](Document &document, Business &business, std::optional<ReminderDetails> reminder)
               -> std::shared_ptr<EmailComposing> {
        return make(document, business, std::move(reminder));
    };
}

// The result has to be owned by a shared_ptr: prepareAttachments() and handOff() call
// shared_from_this(), which throws on an object without such an owner.
std::shared_ptr<EmailComposition> EmailComposition::make(Document &document, Business &business,
    std::optional<ReminderDetails> reminder, PDFMaker maker, Clock clock)
{
    return std::shared_ptr<EmailComposition>(new EmailComposition(
        document, business, std::move(reminder), std::move(maker), std::move(clock)));
}

EmailComposition::EmailComposition(Document &document, Business &business,
    std::optional<ReminderDetails> reminder, PDFMaker maker, Clock clock)
    : m_id(QUuid::createUuid())
    , m_document(document)
    , m_business(business)
    , m_maker(std::move(maker))
    , m_clock(std::move(clock))
    , m_recipients(EmailDraft::recipients(document.client()))
    , m_reminder(std::move(reminder))
{
    m_to = m_recipients.isEmpty() ? QString() : m_recipients.constFirst().address;
    // A reminder never offers this, whatever the document's status allows. Where it is offered, it
    // starts switched on.
    m_canMarkAsSent
        = !m_reminder && statusActions(document).contains(StatusAction::markSent);
    m_markAsSent = m_canMarkAsSent;
    // Has to be settled before fill(), which puts the name into the text. Without a recipient the
    // client's name is used, and without a client it stays empty.
    if (!m_recipients.isEmpty())
        m_recipientName = m_recipients.constFirst().name;
    else if (const Client *client = document.client())
        m_recipientName = client->displayName();
    // Subject and body start out equal to m_filled; refillIfUnchanged() takes a later difference
    // as the user's edit.
    m_filled = fill();
    m_subject = m_filled.subject;
    m_body = m_filled.body;
    m_canSend = canSend();
}

EmailComposition::~EmailComposition() = default;

QUuid EmailComposition::documentID() const
{
    return m_document.uuid();
}

bool EmailComposition::canSend() const
{
    // Both address lists are parsed from m_to on each call, so one invalid address among good ones
    // is enough to block sending.
    return !m_isPreparing && !m_isHandingOff && !m_attachments.isEmpty()
        && !addresses().isEmpty() && invalidAddresses().isEmpty();
}

EmailMessage EmailComposition::message() const
{
    // Only the subject is trimmed; the body goes out exactly as it stands.
    return {addresses(), m_subject.trimmed(), m_body};
}

QString EmailComposition::title() const
{
    // The qualifier is needed: a plain title would find this method, which takes no argument.
    const QString kind = ::title(m_document.kind());
    if (m_reminder) {
        return tr("Send %1 for %2 %3")
            .arg(::title(m_reminder->level), kind, PlainText::isolated(m_document.number()));
    }
    return tr("Email %1 %2").arg(kind, PlainText::isolated(m_document.number()));
}

int64_t EmailComposition::reminderAmountDue() const
{
    const int64_t due = Payments::amountDueMinorUnits(m_document);
    // With 10000 due and a fee of 500 this gives 10500. A negative fee counts as zero.
    return m_reminder ? saturatingAdd(due, std::max<int64_t>(m_reminder->fee, 0)) : due;
}

QStringList EmailComposition::addresses() const
{
    return EmailDraft::addresses(m_to);
}

QStringList EmailComposition::invalidAddresses() const
{
    return EmailDraft::invalidAddresses(m_to);
}

void EmailComposition::setTo(const QString &to)
{
    if (m_to == to)
        return;
    // The recipient's name is left alone, so a typed address doesn't alter the text; only choose()
    // brings a new name.
    m_to = to;
    emit toChanged();
    updateCanSend();
}

void EmailComposition::setSubject(const QString &subject)
{
    if (m_subject == subject)
        return;
    m_subject = subject;
    emit subjectChanged();
}

void EmailComposition::setBody(const QString &body)
{
    if (m_body == body)
        return;
    m_body = body;
    emit bodyChanged();
}

void EmailComposition::setMarkAsSent(bool on)
{
    if (m_markAsSent == on)
        return;
    m_markAsSent = on;
    emit markAsSentChanged();
}

void EmailComposition::setFailure(const QString &failure)
{
    if (m_failure == failure)
        return;
    m_failure = failure;
    emit failureChanged();
}

void EmailComposition::choose(const EmailRecipient &recipient)
{
    setTo(recipient.address);
    // Set before the refill, which uses it. The refill runs even if the address was the same,
    // since the name may still differ.
    m_recipientName = recipient.name;
    refillIfUnchanged(false);
}

void EmailComposition::setReminderLevel(ReminderLevel level)
{
    if (!m_reminder || m_reminder->level == level)
        return;
    ReminderDetails changed = *m_reminder;
    changed.level = level;
    // The new level brings its own fee, replacing one that was entered by hand.
    changed.fee = LateFees::lateFee(m_business, level,
        Payments::amountDueMinorUnits(m_document), m_document.currencyCode());
    setReminder(changed);
    // Forced, because the level picks the template: text edited for the old level is replaced as
    // well.
    refillIfUnchanged(true);
    startPreparing();
}

void EmailComposition::setReminderFee(int64_t fee)
{
    if (!m_reminder)
        return;
    // Clamped before the comparison, so -5 entered while the fee is 0 counts as no change and
    // starts no preparation.
    fee = std::max<int64_t>(fee, 0);
    if (m_reminder->fee == fee)
        return;
    ReminderDetails changed = *m_reminder;
    changed.fee = fee;
    setReminder(changed);
    refillIfUnchanged(false);
    startPreparing();
}

void EmailComposition::setReminderPayBy(const QDateTime &payBy)
{
    if (!m_reminder || m_reminder->payBy == payBy)
        return;
    ReminderDetails changed = *m_reminder;
    changed.payBy = payBy;
    setReminder(changed);
    refillIfUnchanged(false);
    startPreparing();
}

void EmailComposition::setAttachesInvoice(bool on)
{
    if (m_attachesInvoice == on)
        return;
    m_attachesInvoice = on;
    emit attachesInvoiceChanged();
    startPreparing();
}

QCoro::Task<> EmailComposition::prepareAttachments()
{
    // Whoever drops the composition meanwhile, this run ends on a live object.
    const std::shared_ptr<EmailComposition> self = shared_from_this();
    // Makes earlier runs stale. Another run can start during each co_await below, so the number is
    // compared again before anything is published.
    const int64_t run = ++m_generation;
    setPreparing(true);
    QStringList files;
    std::exception_ptr error;
    try {
        // Works on a copy, so a change to m_reminder during the wait doesn't reach the letter
        // being made.
        if (const std::optional<ReminderDetails> reminder = m_reminder) {
            const QString letter = co_await m_maker.reminderFile(m_document, *reminder, m_business);
            files.append(letter);
        }
        // Read again: the sheet may have changed them while the letter was made.
        if (!m_reminder || m_attachesInvoice) {
            // The invoice file is made once and reused, while the letter is made anew in each run.
            // A failed attempt leaves this empty, so the next run tries again.
            if (!m_invoiceFile) {
                const QString made = co_await m_maker.documentFile(m_document, m_business);
                m_invoiceFile = made;
            }
            files.append(*m_invoiceFile);
        }
    } catch (...) {
        error = std::current_exception();
    }
    // If run 2 began while run 1 was waiting, run 1 leaves here without touching the preparing
    // flag, which run 2 lowers itself.
    if (run != m_generation)
        co_return;
    if (error) {
        // Earlier files are withdrawn, so canSend() stays false after a failed preparation.
        setAttachments({});
        setFailure(preparationFailure(error));
    } else {
        setAttachments(files);
        setFailure({});
    }
    // Comes last: canSend() is false while the flag is up, so swapping the attachments announces
    // nothing and the outcome is settled once, here.
    setPreparing(false);
}

QCoro::Task<> EmailComposition::handOff()
{
    const std::shared_ptr<EmailComposition> self = shared_from_this();
    const MailHandoff::Compose compose = MailHandoff::compose();
    // Message and files are copied before the wait, so edits made meanwhile don't change what is
    // handed over.
    const EmailMessage message = this->message();
    const QStringList files = m_attachments;
    setHandingOff(true);
    std::optional<QString> failed;
    try {
        co_await compose(message, files);
    } catch (const MailHandoff::Failure &failure) {
        failed = failure.message();
    } catch (const ActionFailure &failure) {
        failed = failure.message();
    } catch (const std::exception &failure) {
        // A replaced hook may throw anything; the sheet still needs a sentence.
        failed = QString::fromUtf8(failure.what());
    }
    // Lowered before the throw below; the other way round the flag would stay up and canSend()
    // would remain false.
    setHandingOff(false);
    if (failed)
        throw Failure(*failed);
}

EmailText EmailComposition::fill() const
{
    Context *context = m_document.managedObjectContext();
    // Templates are read through the document's context; without one, subject and body stay empty.
    if (!context)
        return {};
    const EmailKind kind
        = m_reminder ? emailKind(m_reminder->level) : emailKind(m_document.kind());
    // The template follows the document's language, not that of the user interface.
    const EmailText text = EmailTemplates::text(kind, m_document.language(), context);
    const EmailPlaceholderValues values = EmailDraft::values(
        m_document, m_business, m_recipientName, m_reminder, m_clock.now(), m_clock.calendar);
    return EmailDraft::fill(text, values);
}

void EmailComposition::refillIfUnchanged(bool force)
{
    // Has to be read before m_filled is replaced. An edit to either the subject or the body
    // protects both, unless the refill is forced.
    const bool unchanged = m_subject == m_filled.subject && m_body == m_filled.body;
    m_filled = fill();
    if (unchanged || force) {
        setSubject(m_filled.subject);
        setBody(m_filled.body);
    }
}

void EmailComposition::setReminder(const ReminderDetails &reminder)
{
    m_reminder = reminder;
    // Emitted without a comparison, as the callers have already ruled out an unchanged value.
    emit reminderChanged();
}

void EmailComposition::setAttachments(const QStringList &attachments)
{
    if (m_attachments == attachments)
        return;
    m_attachments = attachments;
    emit attachmentsChanged();
    updateCanSend();
}

void EmailComposition::setPreparing(bool on)
{
    if (m_isPreparing == on)
        return;
    m_isPreparing = on;
    emit isPreparingChanged();
    updateCanSend();
}

void EmailComposition::setHandingOff(bool on)
{
    if (m_isHandingOff == on)
        return;
    m_isHandingOff = on;
    emit isHandingOffChanged();
    updateCanSend();
}

void EmailComposition::updateCanSend()
{
    // m_canSend holds the value last announced, so the signal fires only on a flip, however many
    // of the underlying members changed.
    const bool now = canSend();
    if (m_canSend == now)
        return;
    m_canSend = now;
    emit canSendChanged();
}

// A QCoro task starts at once and isn't cancelled when its object goes away, so the run has
// already reached its first suspension, or its end, when this returns.
void EmailComposition::startPreparing()
{
    // Runs on by itself; the task holds the composition until it ends.
    QCoro::Task<> running = prepareAttachments();
    Q_UNUSED(running);
}

#include "moc_EmailComposition.cpp"
