/*
 * Lays out the controls for a template's schedule and binds each to the session's document with a
 * getter and a setter. A user's change goes through the setter into the document; when the session
 * reports a change, refresh() works out the state again, updates badge, texts and visibility, and
 * has the bindings show the document's values. Days on screen and instants in the document are
 * converted with the system calendar in both directions. The pickers carry raw enum values as item
 * data, the same numbers the bindings exchange.
 */
#include "ui/views/editor/RecurringScheduleCard.h"

#include "ui/views/documents/RecurringBadge.h"
#include "ui/views/editor/Bindings.h"
#include "ui/views/editor/RowControls.h"
#include "ui/views/widgets/Appearance.h"
#include "ui/views/widgets/EditorHeading.h"

#include "core/documents/DayCalendar.h"
#include "core/documents/DocumentSession.h"
#include "core/documents/Recurrence.h"
#include "core/documents/RecurringTemplate.h"
#include "core/model/Document.h"

#include <QComboBox>
#include <QDateEdit>
#include <QGridLayout>
#include <QHBoxLayout>
#include <QLabel>
#include <QLocale>
#include <QSpinBox>
#include <QVBoxLayout>

namespace {

constexpr int kScheduleSpacing = 12;
constexpr int kScheduleControlSpacing = 8;

// For display only: a missing instant reads as today, and nothing is written to the document here.
QDate scheduleDay(const std::optional<QDateTime> &instant)
{
    return instant ? DayCalendar::system().day(*instant) : QDate::currentDate();
}

// Both boxes start at 1, so neither an interval nor a count of 0 can be entered.
QSpinBox *scheduleSpinBox(const QString &name, int maximum, QWidget *parent)
{
    auto *box = new QSpinBox(parent);
    box->setObjectName(name);
    box->setRange(1, maximum);
    // Without this, typing 12 would report 1 first and write that to the template before the
    // second digit arrives.
    box->setKeyboardTracking(false);
    box->setAlignment(Qt::AlignCenter);
    box->setFont(Appearance::monospacedFont(box->font()));
    return box;
}

QComboBox *schedulePicker(const QString &name, const QString &label, QWidget *parent)
{
    auto *picker = new QComboBox(parent);
    picker->setObjectName(name);
    picker->setAccessibleName(label);
    picker->setSizeAdjustPolicy(QComboBox::AdjustToContents);
    return picker;
}

// The leading space belongs to the suffix, because the spin box puts it directly behind the
// number: "1 invoice", "5 invoices".
QString endCountSuffix(int count)
{
    return count == 1 ? RecurringScheduleCard::tr(" invoice")
                      : RecurringScheduleCard::tr(" invoices");
}

} // namespace

// Without a session the card is still built in full, but its controls stay unbound and refresh()
// returns at once.
RecurringScheduleCard::RecurringScheduleCard(DocumentSession *session, QWidget *parent)
    : QWidget(parent)
    , m_session(session)
    , m_bindings(new Bindings(this))
    , m_badge(new RecurringBadge(RecurringState::active, this))
    , m_summary(new QLabel(this))
    , m_interval(scheduleSpinBox(QStringLiteral("interval"), maximumInterval, this))
    , m_unit(schedulePicker(QStringLiteral("unit"), tr("Unit"), this))
    , m_nextDate(RowControls::dayField(QStringLiteral("nextIssueDate"), tr("Next invoice"), this))
    , m_dueNote(new QLabel(tr("Due now: made when you save."), this))
    , m_end(schedulePicker(QStringLiteral("end"), tr("Ends"), this))
    , m_endCount(scheduleSpinBox(QStringLiteral("endCount"), maximumEndCount, this))
    , m_endDate(RowControls::dayField(QStringLiteral("endDate"), tr("End date"), this))
    , m_sent(schedulePicker(QStringLiteral("createsSent"), tr("Make them"), this))
    , m_period(schedulePicker(QStringLiteral("billingPeriod"), tr("Service period"), this))
{
    // The card may be squeezed vertically but doesn't grow past its size hint, so spare height
    // goes elsewhere in the surrounding layout.
    setSizePolicy(QSizePolicy::Preferred, QSizePolicy::Maximum);
    m_interval->setAccessibleName(tr("Repeat every"));
    m_endCount->setAccessibleName(tr("Number of invoices"));
    m_summary->setTextFormat(Qt::PlainText);
    m_summary->setFont(Appearance::calloutFont(font()));
    m_summary->setForegroundRole(QPalette::PlaceholderText);
    m_dueNote->setFont(Appearance::calloutFont(font()));
    QPalette notePalette = m_dueNote->palette();
    notePalette.setColor(
        QPalette::WindowText, Appearance::tint(Appearance::Tint::orange, notePalette));
    m_dueNote->setPalette(notePalette);
    // The note keeps its place while hidden, so the row doesn't shift.
    QSizePolicy notePolicy = m_dueNote->sizePolicy();
    notePolicy.setRetainSizeWhenHidden(true);
    m_dueNote->setSizePolicy(notePolicy);
    // Covers changes of the number itself; refresh() sets the suffix too, for when the number
    // stays the same and no signal comes.
    connect(m_endCount, &QSpinBox::valueChanged, this,
        [this](int count) { m_endCount->setSuffix(endCountSuffix(count)); });

    // The items follow the order of allRecurrenceUnits, and refresh() relies on that when it
    // renames them by index. The singular used here lasts until then.
    for (RecurrenceUnit unit : allRecurrenceUnits)
        m_unit->addItem(title(unit, 1), int(rawValue(unit)));
    for (RecurrenceEnd end : allRecurrenceEnds)
        m_end->addItem(title(end), int(rawValue(end)));
    m_sent->addItem(tr("As drafts, to check and send"), false);
    m_sent->addItem(tr("Marked as sent"), true);
    for (BillingPeriod period : allBillingPeriods)
        m_period->addItem(title(period), int(rawValue(period)));

    auto *heading = new QHBoxLayout;
    heading->addWidget(new EditorHeading(QStringLiteral("Schedule"), this));
    heading->addWidget(m_badge);
    heading->addStretch();
    heading->addWidget(m_summary);

    auto *grid = new QGridLayout;
    grid->setHorizontalSpacing(kScheduleSpacing);
    grid->setVerticalSpacing(kScheduleSpacing);
    // Adds a label and its controls as one row. The row number is taken before anything is added,
    // so both cells land in the same new row. The trailing stretch keeps the controls together at
    // the leading edge.
    const auto addRow = [this, grid](const QString &label, QList<QWidget *> controls) {
        const int row = grid->rowCount();
        auto *name = new QLabel(label, this);
        name->setForegroundRole(QPalette::PlaceholderText);
        grid->addWidget(name, row, 0, Qt::AlignLeading | Qt::AlignVCenter);
        auto *line = new QHBoxLayout;
        line->setSpacing(kScheduleControlSpacing);
        for (QWidget *control : controls)
            line->addWidget(control);
        line->addStretch();
        grid->addLayout(line, row, 1);
    };
    addRow(tr("Repeat every"), {m_interval, m_unit});
    addRow(tr("Next invoice"), {m_nextDate, m_dueNote});
    // The count and the end date share this row; refresh() shows the one that fits the chosen end,
    // or neither.
    addRow(tr("Ends"), {m_end, m_endCount, m_endDate});
    addRow(tr("Make them"), {m_sent});
    addRow(tr("Service period"), {m_period});
    grid->setColumnStretch(1, 1);

    auto *hint = new QLabel(tr("Write {month}, {year} or {period} in texts and lines, e.g. "
                               "\u201CRetainer {month} {year}\u201D: each invoice fills them in, "
                               "in its language, from its service period or date."),
        this);
    hint->setTextFormat(Qt::PlainText);
    hint->setWordWrap(true);
    hint->setFont(Appearance::calloutFont(font()));
    hint->setForegroundRole(QPalette::PlaceholderText);

    auto *layout = new QVBoxLayout(this);
    layout->setContentsMargins(0, 0, 0, 0);
    layout->setSpacing(kScheduleSpacing);
    layout->addLayout(heading);
    layout->addLayout(grid);
    layout->addWidget(hint);

    if (!session)
        return;
    // The bindings capture this plain pointer and use it without a check, so the document must
    // live as long as they can run.
    Document *document = session->document();
    // Each recurrence control re-reads the other two values, so neither undoes the other.
    const auto recurrence = [document] {
        return RecurringTemplate::schedule(*document).recurrence();
    };
    // Only the interval is replaced. Going from 1 to 3 on a monthly schedule anchored to day 31
    // keeps both the month and the 31.
    m_bindings->bind(m_interval,
        Binding<int>([recurrence] { return int(recurrence().interval()); },
            [document, recurrence](int interval) {
                const Recurrence now = recurrence();
                RecurringTemplate::setRecurrence(
                    *document, Recurrence(now.unit(), interval, now.anchorDay()));
            }));
    // A raw value that matches no unit falls back to months, while interval and anchor day are
    // kept.
    m_bindings->bind(m_unit,
        Binding<int>([recurrence] { return int(rawValue(recurrence().unit())); },
            [document, recurrence](int raw) {
                const Recurrence now = recurrence();
                RecurringTemplate::setRecurrence(*document,
                    Recurrence(recurrenceUnitFromRaw(int16_t(raw)).value_or(RecurrenceUnit::month),
                        now.interval(), now.anchorDay()));
            }));
    // A missing date shows today and stores nothing until the user picks a day.
    m_bindings->bind(m_nextDate,
        Binding<QDate>([document] { return scheduleDay(document->nextIssueDate()); },
            [document](QDate day) {
                // The picked day is stored as the instant it begins in the system calendar.
                // scheduleDay() reads with the same calendar; another one could show the
                // neighbouring day.
                const DayCalendar calendar = DayCalendar::system();
                RecurringTemplate::setNextIssueDate(*document, calendar.startOfDay(day), calendar);
            }));
    m_bindings->bind(m_end,
        Binding<int>(
            [document] {
                return int(rawValue(RecurringTemplate::schedule(*document).recurrenceEnd()));
            },
            [document](int raw) {
                // A raw value that matches no known end counts as a schedule that never ends.
                const RecurrenceEnd end
                    = recurrenceEndFromRaw(int16_t(raw)).value_or(RecurrenceEnd::never);
                // Must be read before the new end is stored, or there would be nothing left to
                // compare with. It limits the prefilled end date below to a real switch to a date
                // end; if the template has no next date either, the end date stays empty.
                const bool chosenNow
                    = RecurringTemplate::schedule(*document).recurrenceEnd() != end;
                RecurringTemplate::setRecurrenceEnd(*document, end);
                // Choosing a date end starts from the next invoice's day, as stored.
                if (chosenNow && end == RecurrenceEnd::onDate && !document->recurrenceEndDate())
                    document->setRecurrenceEndDate(document->nextIssueDate());
            }));
    m_bindings->bind(m_endCount,
        Binding<int>([document] { return int(document->recurrenceEndCount()); },
            [document](int count) {
                // An unchanged count isn't written, so it causes no edit. The cast can't lose
                // digits, as the box stops at 999 and qint16 reaches 32767.
                if (document->recurrenceEndCount() != count)
                    document->setRecurrenceEndCount(qint16(count));
            }));
    m_bindings->bind(m_endDate,
        Binding<QDate>(
            [document] {
                // Shows the first day there is: the stored end, else the next invoice's day, else
                // today. The last two are only displayed.
                const std::optional<QDateTime> end = document->recurrenceEndDate();
                return scheduleDay(end ? end : document->nextIssueDate());
            },
            [document](QDate day) {
                // Instants are compared, not days: an end stored at a later hour of the same day
                // differs from the start and is replaced by it.
                const QDateTime start = DayCalendar::system().startOfDay(day);
                if (document->recurrenceEndDate() != start)
                    document->setRecurrenceEndDate(start);
            }));
    m_bindings->bind(m_sent,
        changes(document, &Document::recurringCreatesSent, &Document::setRecurringCreatesSent));
    m_bindings->bind(m_period,
        Binding<int>(
            [document] {
                return int(rawValue(RecurringTemplate::schedule(*document).billingPeriod()));
            },
            [document](int raw) {
                RecurringTemplate::setBillingPeriod(
                    *document, billingPeriodFromRaw(int16_t(raw)).value_or(BillingPeriod::none));
            }));
    connect(session, &DocumentSession::changed, this, &RecurringScheduleCard::refresh);
    refresh();
}

// Only an active schedule spells out its rhythm; paused and ended ones put their state there
// instead. A count of 0 gives "None made yet", 3 gives "3 made so far".
QString RecurringScheduleCard::summary(const RecurringSchedule &schedule, RecurringState state)
{
    const QString made = schedule.recurrenceCount == 0
        ? tr("None made yet")
        : tr("%1 made so far").arg(schedule.recurrenceCount);
    const QString separator = QStringLiteral(" \u00B7 ");
    switch (state) {
    case RecurringState::active:
        return schedule.recurrenceSummary() + separator + made;
    case RecurringState::paused:
        return title(state) + separator + made;
    case RecurringState::ended:
        break;
    }
    // Ended is handled after the switch, so the function returns a text on every path.
    return title(RecurringState::ended) + separator + made;
}

// Run once at the end of the constructor and again on each change the session reports, so it must
// be harmless to repeat.
void RecurringScheduleCard::refresh()
{
    if (!m_session)
        return;
    const Document *document = m_session->document();
    const RecurringSchedule schedule = RecurringTemplate::schedule(*document);
    const DayCalendar calendar = DayCalendar::system();
    const RecurringState state = schedule.recurringState(calendar);
    m_badge->setState(state);
    m_summary->setText(summary(schedule, state));

    // Unit names depend on the interval, so going from 1 to 2 changes their wording. Only the item
    // text is replaced; the raw values and the selection stay.
    const int64_t interval = schedule.recurrence().interval();
    for (int i = 0; i < m_unit->count(); ++i) {
        const QString text = title(allRecurrenceUnits[size_t(i)], interval);
        if (m_unit->itemText(i) != text)
            m_unit->setItemText(i, text);
    }
    // A next date of 10 March shows the note on the 10th and on later days, not on the 9th. A
    // paused or ended schedule doesn't show it, however old the date.
    const bool due = schedule.nextIssueDate && state == RecurringState::active
        && calendar.day(*schedule.nextIssueDate) <= QDate::currentDate();
    m_dueNote->setVisible(due);

    const RecurrenceEnd end = schedule.recurrenceEnd();
    m_endCount->setVisible(end == RecurrenceEnd::afterCount);
    m_endDate->setVisible(end == RecurrenceEnd::onDate);
    // Comes before the suffix, which is worked out from the number the box holds after this call.
    m_bindings->refresh();
    m_endCount->setSuffix(endCountSuffix(m_endCount->value()));
}

#include "moc_RecurringScheduleCard.cpp"
