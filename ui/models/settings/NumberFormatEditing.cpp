/*
 * Keeps the pattern field's text, its error, the counter state and an example number in step with
 * the numbering code. The text goes through setFormat, and an accepted one reloads the counter,
 * which in turn refreshes the example. A counter typed by the user is compared with the stored one
 * before it is written. Counter state changes through setCounterState, which signals only a
 * difference. Call appear first, because the text is empty until then.
 */
#include "ui/models/settings/NumberFormatEditing.h"

#include "core/documents/Numbering.h"
#include "core/documents/NumberingError.h"
#include "core/model/Business.h"

#include <QCoreApplication>

namespace {

// Gives the free functions here the translation context that the class's own tr uses.
QString tr(const char *text)
{
    return QCoreApplication::translate("NumberFormatEditing", text);
}

// The store's failure in the counter's own words; other failures have no counter to show.
QString counterFailureText(const NumberingError &error, const char *lead)
{
    const QString reason = error.storeMessage();
    return reason.isEmpty() ? tr(lead) : tr(lead) + u' ' + reason;
}

} // namespace

QString nextCounterLabel(NumberFormat::Reset reset)
{
    // There is no default label, so a compiler that checks enum switches can point here when a
    // reset is added.
    switch (reset) {
    case NumberFormat::Reset::never:
    case NumberFormat::Reset::client:
        break;
    case NumberFormat::Reset::year:
        return tr("Next counter this year");
    case NumberFormat::Reset::quarter:
        return tr("Next counter this quarter");
    case NumberFormat::Reset::month:
        return tr("Next counter this month");
    case NumberFormat::Reset::day:
        return tr("Next counter today");
    }
    return tr("Next counter");
}

NumberFormatEditing::NumberFormatEditing(
    NumberedKind kind, Business *business, Clock now, QObject *parent)
    : QObject(parent)
    , m_kind(kind)
    , m_business(business)
    , m_now(std::move(now))
{
    // Checked in debug builds only; the methods dereference the business without a test.
    Q_ASSERT(m_business);
}

QString NumberFormatEditing::complaint() const
{
    return m_error ? m_error->message() : QString();
}

NumberFormatEditing::Rows NumberFormatEditing::rows() const
{
    // The error is checked first, because refused text may not parse either and would then look
    // like no pattern at all.
    if (m_error)
        return Rows::complaint;
    const std::optional<NumberFormat> format = parsedText();
    if (!format)
        return Rows::none;
    return format->counter().reset == NumberFormat::Reset::client ? Rows::perClient
                                                                   : Rows::counter;
}

QString NumberFormatEditing::counterLabel() const
{
    const std::optional<NumberFormat> format = parsedText();
    // Text that doesn't parse gets the plain "Next counter".
    return nextCounterLabel(format ? format->counter().reset : NumberFormat::Reset::never);
}

void NumberFormatEditing::appear()
{
    m_text = format(m_kind, *m_business);
    // Passing the stored pattern back through setFormat tells whether it is accepted, so a bad one
    // shows its complaint as soon as the pane opens.
    m_error = setFormat(m_kind, m_text, *m_business);
    emit textChanged();
    loadCounter();
}

void NumberFormatEditing::disappear()
{
    // Without an error the field's text is already the stored pattern, so there is nothing to put
    // back.
    if (!m_error)
        return;
    m_text = format(m_kind, *m_business);
    m_error.reset();
    emit textChanged();
}

void NumberFormatEditing::setText(const QString &text)
{
    // A field that writes the text back after textChanged stops here instead of storing and
    // signalling again.
    if (text == m_text)
        return;
    m_text = text;
    // The error is set before the signal, since complaint() reads it and is announced by
    // textChanged too.
    m_error = setFormat(m_kind, m_text, *m_business);
    emit textChanged();
    // A new pattern can mean a new sequence.
    if (!m_error)
        loadCounter();
}

void NumberFormatEditing::loadCounter()
{
    try {
        setCounterState(Numbering::nextCounter(m_kind, now(), nullptr, *m_business,
                            Numbering::calendar()),
            true, QString());
    } catch (const NumberingError &error) {
        // A counter of 1 would be a guess the user might act on; a pattern without a counter
        // to show (per client, refused) shows none anyway.
        if (error.kind() == NumberingError::Kind::storeFailure)
            setCounterState(m_nextCounter, false,
                counterFailureText(error, "Couldn't read the counter."));
        else
            setCounterState(minimumCounter, true, QString());
    }
    refreshExample();
}

void NumberFormatEditing::setCounter(int64_t value)
{
    // Stays 1 when numbering fails for a reason other than the store, so that entering 1 then
    // counts as no change.
    int64_t current = minimumCounter;
    try {
        current = Numbering::nextCounter(m_kind, now(), nullptr, *m_business, Numbering::calendar());
    } catch (const NumberingError &error) {
        if (error.kind() == NumberingError::Kind::storeFailure) {
            setCounterState(m_nextCounter, false,
                counterFailureText(error, "Couldn't read the counter."));
            // setCounterState is silent when the same failure already shows, but the field still
            // holds the typed value and has to be told to drop it.
            emit counterChanged();
            return;
        }
    }

    // An unchanged value is not written, but it does clear an earlier failure text.
    if (value == current) {
        setCounterState(current, true, QString());
        return;
    }
    // With 42 stored, entering 0 or 1,000,000,000 brings back 42.
    if (value < minimumCounter || value > maximumCounter) {
        setCounterState(current, true, QString());
        // The field shows the refused value until told otherwise.
        emit counterChanged();
        return;
    }
    try {
        Numbering::setNextCounter(
            value, m_kind, now(), nullptr, *m_business, Numbering::calendar());
        setCounterState(value, true, QString());
        refreshExample();
    } catch (const NumberingError &error) {
        // The reload comes first because it replaces the failure text; the message about setting
        // then goes on top, with the counter the reload found.
        loadCounter();
        setCounterState(
            m_nextCounter, m_hasCounter, counterFailureText(error, "Couldn't set the counter."));
    }
}

void NumberFormatEditing::refreshExample()
{
    QString example;
    try {
        example = Numbering::example(m_kind, now(), *m_business, Numbering::calendar());
    } catch (const NumberingError &error) {
        example = error.message();
    }
    if (example == m_example)
        return;
    m_example = example;
    emit exampleChanged();
}

std::optional<NumberFormat> NumberFormatEditing::parsedText() const
{
    if (m_text.isEmpty())
        return std::nullopt;
    try {
        return NumberFormat(m_text, allowsClient(m_kind));
    } catch (const NumberFormatError &) {
        return std::nullopt;
    }
}

QDateTime NumberFormatEditing::now() const
{
    // An empty std::function throws when called, so it is tested before use.
    return m_now ? m_now() : QDateTime::currentDateTimeUtc();
}

void NumberFormatEditing::setCounterState(int64_t counter, bool hasCounter, const QString &failure)
{
    if (m_nextCounter == counter && m_hasCounter == hasCounter && m_counterFailure == failure)
        return;
    m_nextCounter = counter;
    m_hasCounter = hasCounter;
    m_counterFailure = failure;
    emit counterChanged();
}

#include "moc_NumberFormatEditing.cpp"
