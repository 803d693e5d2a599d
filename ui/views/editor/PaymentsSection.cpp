/*
 * Shows the payments and reminders of the session's document and passes the user's clicks on to
 * the model. Changes of the session or of its live total lead to refresh, which works out the
 * figures, rewrites the sentence, the overdue mark and the reminder button, and then brings both
 * lists of rows in line with the sorted records. Rows and records meet only through uuids: a
 * delete click looks its record up again at that moment. The static functions hold the arithmetic
 * and the wording, so they work without a widget.
 */
#include "ui/views/editor/PaymentsSection.h"

#include "ui/models/documents/DocumentsModel.h"
#include "ui/views/editor/PaymentRow.h"
#include "ui/views/editor/ReminderRow.h"
#include "ui/views/editor/SessionTotals.h"
#include "ui/views/editor/RowOrder.h"
#include "ui/views/widgets/Appearance.h"
#include "ui/views/widgets/Card.h"
#include "ui/views/widgets/EditorHeading.h"
#include "ui/views/widgets/TabOrder.h"

#include "core/documents/DayCalendar.h"
#include "core/documents/DocumentSession.h"
#include "core/documents/Payments.h"
#include "core/model/Document.h"
#include "core/model/DocumentStatus.h"
#include "core/model/Payment.h"
#include "core/model/Reminder.h"
#include "core/model/Saturating.h"

#include <QFrame>
#include <QHBoxLayout>
#include <QLabel>
#include <QPushButton>
#include <QVBoxLayout>

#include <algorithm>
#include <utility>

namespace {

// Brings the rows in line with the records: a row stays with its record's uuid and new
// records get a row.
template<class Row, class Record>
bool syncRows(QList<Row *> &rows, const QList<Record *> &records, QVBoxLayout *layout,
    const QUuid &(Row::*keyOf)() const, const std::function<Row *(const QUuid &)> &make)
{
    // Builds the wanted order first, reusing the row whose key matches and calling make only where
    // none does. The callers then address rows by the record's position, so rows must match wanted
    // one to one once apply returns. The search runs through all rows for each record, so its cost
    // grows with the square of the list's length.
    QList<Row *> wanted;
    for (const Record *record : records) {
        const QUuid key = record->uuid();
        const auto found = std::find_if(
            rows.begin(), rows.end(), [&](Row *row) { return (row->*keyOf)() == key; });
        wanted.append(found != rows.end() ? *found : make(key));
    }
    return RowOrder::apply(rows, wanted, layout, 0);
}

} // namespace

// A null session is accepted: no SessionTotals is made, the session's signals are not connected,
// and refresh returns before it touches a label.
PaymentsSection::PaymentsSection(DocumentSession *session, DocumentsModel *model, QWidget *parent)
    : QWidget(parent)
    , m_session(session)
    , m_model(model)
    , m_totals(session ? new SessionTotals(session, this) : nullptr)
    , m_card(new Card(this))
    , m_remind(new QPushButton(m_card))
    , m_record(new QPushButton(tr("Record Payment…"), m_card))
    , m_summary(new QLabel(m_card))
    , m_overdue(new QLabel(m_card))
    , m_payments(new QVBoxLayout)
    , m_remindersHeader(new QWidget(m_card))
    , m_reminders(new QVBoxLayout)
{
    setObjectName(QStringLiteral("payments"));
    // With a vertical policy of Maximum the size hint is the upper limit, so the card does not
    // stretch when the editor has height to spare.
    setSizePolicy(QSizePolicy::Preferred, QSizePolicy::Maximum);
    auto *outer = new QVBoxLayout(this);
    outer->setContentsMargins(0, 0, 0, 0);
    outer->addWidget(m_card);
    QVBoxLayout *layout = m_card->contentLayout();
    layout->setSpacing(10);

    m_remind->setObjectName(QStringLiteral("sendReminder"));
    m_remind->setToolTip(
        tr("Email a payment reminder with the amount due (saves the invoice first)"));
    m_record->setObjectName(QStringLiteral("recordPayment"));
    m_record->setAccessibleName(m_record->text());
    m_record->setToolTip(tr("Add money received for this invoice (saves the invoice)"));
    auto *header = new QHBoxLayout;
    header->setSpacing(10);
    header->addWidget(new EditorHeading(tr("Payments"), m_card));
    header->addStretch(1);
    header->addWidget(m_remind);
    header->addWidget(m_record);
    layout->addLayout(header);

    m_summary->setObjectName(QStringLiteral("summary"));
    m_overdue->setObjectName(QStringLiteral("overdue"));
    auto *summary = new QHBoxLayout;
    summary->setSpacing(6);
    for (QLabel *label : {m_summary, m_overdue}) {
        // Labels guess the format by default; plain text keeps anything in an amount or a
        // translation from being read as markup.
        label->setTextFormat(Qt::PlainText);
        label->setFont(Appearance::calloutFont(label->font()));
        summary->addWidget(label);
    }
    Appearance::setTextColor(*m_overdue, Appearance::tint(Appearance::Tint::red, palette()));
    summary->addStretch(1);
    layout->addLayout(summary);

    m_payments->setContentsMargins(0, 0, 0, 0);
    m_payments->setSpacing(6);
    layout->addLayout(m_payments);

    auto *remindersHeader = new QVBoxLayout(m_remindersHeader);
    remindersHeader->setContentsMargins(0, 0, 0, 0);
    remindersHeader->setSpacing(10);
    auto *divider = new QFrame(m_remindersHeader);
    divider->setFrameShape(QFrame::HLine);
    divider->setFrameShadow(QFrame::Plain);
    // The line is the window's text colour at 15% opacity, so it stays faint on light and dark
    // palettes alike.
    QColor line = palette().color(QPalette::WindowText);
    line.setAlphaF(0.15f);
    Appearance::setTextColor(*divider, line);
    remindersHeader->addWidget(divider);
    remindersHeader->addWidget(new EditorHeading(tr("Reminders"), m_remindersHeader));
    m_remindersHeader->setObjectName(QStringLiteral("remindersHeader"));
    layout->addWidget(m_remindersHeader);
    m_reminders->setContentsMargins(0, 0, 0, 0);
    m_reminders->setSpacing(6);
    layout->addLayout(m_reminders);

    connect(m_remind, &QPushButton::clicked, this, [this] {
        if (m_model)
            m_model->remindOpenDocument();
    });
    // The model gets this section's document by uuid, and the payment's time comes from the
    // model's clock, the same one refresh counts overdue days with. Without an open session in the
    // model the click does nothing.
    connect(m_record, &QPushButton::clicked, this, [this] {
        if (m_model && m_model->session() && m_session)
            m_model->recordPayment(m_session->document()->uuid(), m_model->now());
    });
    // Two sources are followed because the total is read from m_totals and everything else from
    // the document. Either signal redoes the whole section.
    if (session) {
        connect(session, &DocumentSession::changed, this, &PaymentsSection::refresh);
        connect(m_totals, &SessionTotals::changed, this, &PaymentsSection::refresh);
    }
    refresh();
}

// Takes the total from the session itself. refresh uses the other overload, with the total that
// m_totals currently holds.
PaymentsSection::Figures PaymentsSection::figures(
    const DocumentSession &session, const QDateTime &today, const DayCalendar &calendar)
{
    return figures(session, session.totals().total, today, calendar);
}

PaymentsSection::Figures PaymentsSection::figures(const DocumentSession &session, int64_t total,
    const QDateTime &today, const DayCalendar &calendar)
{
    const Document &document = *session.document();
    // With a total of 10000, fees of 500 and 4000 paid, owed is 10500 and remaining 6500. An
    // overpaid document gets a negative remaining, which overdueMark treats as nothing left to
    // pay. In any status but sent, days keeps its default of 0.
    Figures figures;
    figures.total = total;
    figures.fees = document.lateFeesMinorUnits();
    figures.paid = document.paidMinorUnits();
    figures.owed = Saturating::add(figures.total, figures.fees);
    figures.remaining = Saturating::subtract(figures.owed, figures.paid);
    if (document.status() == DocumentStatus::sent)
        figures.days = Payments::daysOverdue(document, today, calendar);
    return figures;
}

// The order of the checks matters: zero paid is settled first, so an invoice of zero reads
// "Nothing to pay" and not "Paid in full". In a currency with two decimals, 4000 paid of 10500
// gives 40.00 of 105.00 with 65.00 due, while 12000 paid gives 15.00 more than due.
QString PaymentsSection::summary(
    int64_t paid, int64_t owed, const std::function<Money(int64_t)> &money, const QLocale &locale)
{
    const auto text = [&](int64_t minorUnits) {
        return money(minorUnits).formatted(locale);
    };
    if (paid == 0 && owed < 1)
        return tr("Nothing to pay");
    if (paid == 0)
        return tr("Nothing paid yet: %1 due").arg(text(owed));
    if (paid == owed)
        return tr("Paid in full: %1").arg(text(paid));
    if (paid < owed) {
        return tr("%1 of %2 paid, %3 due")
            .arg(text(paid), text(owed), text(Saturating::subtract(owed, paid)));
    }
    return tr("Paid in full, and %1 more than due").arg(text(Saturating::subtract(paid, owed)));
}

// The text starts with a dot because its label stands right after the summary in the same line.
// One day has its own wording; a balance of zero or below gives an empty mark, however many days
// have passed.
QString PaymentsSection::overdueMark(int64_t days, int64_t remaining)
{
    if (days < 1 || remaining < 1)
        return {};
    return days == 1 ? tr("· 1 day overdue") : tr("· %1 days overdue").arg(days);
}

QString PaymentsSection::reminderButtonTitle(ReminderLevel next)
{
    return tr("Send %1…").arg(title(next));
}

// Does nothing once the session or the model is gone. It can run at every keystroke, so texts are
// compared before they are set and rows are reused.
void PaymentsSection::refresh()
{
    if (!m_session || !m_model)
        return;
    const Document &document = *m_session->document();
    // Read once, so that all figures of this pass belong to the same moment.
    const QDateTime now = m_model->now();
    const Figures shown = figures(*m_session, m_totals->current().total, now, m_model->calendar());

    // When no reminder can be sent the button is hidden and keeps its old title; the title is
    // brought up to date before it shows again.
    const bool canRemind = Payments::canSendReminder(document);
    m_remind->setVisible(canRemind);
    if (canRemind) {
        const QString title = reminderButtonTitle(document.nextReminderLevel());
        if (m_remind->text() != title) {
            m_remind->setText(title);
            m_remind->setAccessibleName(title);
        }
        // Reminders go out by e-mail; without the e-mail screen there is no way to send one.
        m_remind->setEnabled(m_model->canEmail());
    }

    const QString summaryText = summary(shown.paid, shown.owed,
        [&document](int64_t minorUnits) { return document.money(minorUnits); });
    if (m_summary->text() != summaryText)
        m_summary->setText(summaryText);
    const QString mark = overdueMark(shown.days, shown.remaining);
    if (m_overdue->text() != mark)
        m_overdue->setText(mark);
    m_overdue->setVisible(!mark.isEmpty());

    const QString currencyCode = document.currencyCode();
    // Both results are stored before they are tested. Calling the functions inside the || below
    // would skip the reminders whenever a payment row had changed.
    const bool paymentRows = refreshPayments(currencyCode);
    const bool reminderRows = refreshReminders(currencyCode);
    // Only rows that came, went or moved change the chain: following a window of a long
    // document's thousands of controls at every keystroke took longer than a keystroke may.
    if (paymentRows || reminderRows || !m_followed) {
        // The flag makes the first full pass order the chain even when the document has no rows at
        // all.
        m_followed = true;
        TabOrder::follow(*this);
    }
}

bool PaymentsSection::refreshPayments(const QString &currencyCode)
{
    const QList<Payment *> payments = m_session->document()->sortedPayments();
    const QTimeZone zone = m_model->calendar().timeZone();
    const bool changed = syncRows<PaymentRow, Payment>(m_paymentRows, payments, m_payments,
        &PaymentRow::payment,
        [this, &zone](const QUuid &uuid) {
            // The card is the row's parent. The click handler keeps the uuid and not the Payment
            // pointer, so it holds on to no record that might be deleted before the click.
            auto *row = new PaymentRow(uuid, zone, QLocale(), m_card);
            connect(row, &PaymentRow::deleteClicked, this, [this, uuid] { deletePayment(uuid); });
            return row;
        });
    // Every row is refilled, not just new ones, because a payment's values or place can change
    // under the same uuid. The index is valid only after syncRows has matched m_paymentRows to
    // payments.
    for (qsizetype i = 0; i < payments.size(); ++i)
        m_paymentRows[i]->setPayment(*payments[i], currencyCode, i + 1);
    return changed;
}

// Works as refreshPayments does, and also hides the divider and heading while there are no
// reminders.
bool PaymentsSection::refreshReminders(const QString &currencyCode)
{
    const QList<Reminder *> reminders = m_session->document()->sortedReminders();
    const QTimeZone zone = m_model->calendar().timeZone();
    const bool changed = syncRows<ReminderRow, Reminder>(m_reminderRows, reminders, m_reminders,
        &ReminderRow::reminder,
        [this, &zone](const QUuid &uuid) {
            auto *row = new ReminderRow(uuid, zone, QLocale(), m_card);
            connect(row, &ReminderRow::deleteClicked, this, [this, uuid] { deleteReminder(uuid); });
            return row;
        });
    for (qsizetype i = 0; i < reminders.size(); ++i)
        m_reminderRows[i]->setReminder(*reminders[i], currencyCode, i + 1);
    m_remindersHeader->setVisible(!reminders.isEmpty());
    return changed;
}

// The record is searched for among the current payments, so a click for a payment that has gone
// meanwhile has no effect.
void PaymentsSection::deletePayment(const QUuid &uuid)
{
    if (!m_session || !m_model)
        return;
    if (Payment *payment = RowOrder::find(m_session->document()->sortedPayments(), uuid))
        m_model->deletePayment(payment);
}

void PaymentsSection::deleteReminder(const QUuid &uuid)
{
    if (!m_session || !m_model)
        return;
    if (Reminder *reminder = RowOrder::find(m_session->document()->sortedReminders(), uuid))
        m_model->deleteReminder(reminder);
}

#include "moc_PaymentsSection.cpp"
