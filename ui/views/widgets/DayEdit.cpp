/*
 * Keeps a buffer of its own, m_typed, beside QDateEdit's section editing. The buffer holds a value
 * exactly while a whole date is being typed: keyPressEvent() opens and fills it, show() puts it
 * into the line edit, and finishTyping() closes it, parses it with typedDay() and sets the date if
 * it is in range. finishTyping() has to run before QDateEdit handles the key or the loss of focus
 * that ends the typing, so that QDateEdit works on the settled date. Apart from that, the size
 * hints add a cached width to QDateEdit's own.
 */
#include "ui/views/widgets/DayEdit.h"

#include <QFontMetrics>
#include <QKeyEvent>
#include <QLineEdit>
#include <QRegularExpression>
#include <QSignalBlocker>

#include <algorithm>
#include <utility>

namespace {

// The short form with each field in its loosest numeric spelling.
QString loosened(QString format, const QString &year)
{
    // Each run of a letter shrinks to one, so "dd/MM/yy" becomes "d/M/yyyy" when `year` is "yyyy",
    // and 5/3/2026 reads as well as 05/03/2026.
    static const QRegularExpression days(QStringLiteral("d+"));
    static const QRegularExpression months(QStringLiteral("M+"));
    static const QRegularExpression years(QStringLiteral("y+"));
    format.replace(days, QStringLiteral("d"));
    format.replace(months, QStringLiteral("M"));
    format.replace(years, year);
    return format;
}

} // namespace

DayEdit::DayEdit(QWidget *parent)
    : QDateEdit(parent)
{
    setDisplayFormat(locale().dateFormat(QLocale::ShortFormat));
    // A date counts once it is typed to its end, never half-way.
    setKeyboardTracking(false);
}

std::optional<QDate> DayEdit::typedDay(const QString &text, const QLocale &locale, QDate near)
{
    const QString format = locale.dateFormat(QLocale::ShortFormat);
    const QString trimmed = text.trimmed();
    const QDate full = QDate::fromString(trimmed, loosened(format, QStringLiteral("yyyy")));
    if (full.isValid())
        return full;
    QDate shortYear = QDate::fromString(trimmed, loosened(format, QStringLiteral("yy")));
    if (!shortYear.isValid())
        return std::nullopt;
    // QDate reads "26" as 1926.
    const int century = (near.isValid() ? near.year() : QDate::currentDate().year()) / 100 * 100;
    // With `near` in 2024 the integer division gives 2000, so 1926 moves on 100 years to 2026.
    shortYear = shortYear.addYears(century - 1900);
    if (!shortYear.isValid())
        return std::nullopt;
    return shortYear;
}

QSize DayEdit::sizeHint() const
{
    return QDateEdit::sizeHint() + QSize(missingWidth(), 0);
}

QSize DayEdit::minimumSizeHint() const
{
    return QDateEdit::minimumSizeHint() + QSize(missingWidth(), 0);
}

int DayEdit::missingWidth() const
{
    // The separators keep the key from being empty, so the first call can't match the still empty
    // m_measuredFor.
    const QString key = displayFormat() + u'|' + locale().name() + u'|' + font().key();
    if (key == m_measuredFor)
        return m_missingWidth;
    const QFontMetrics metrics(font());
    const auto width = [this, &metrics](QDate day) {
        return metrics.horizontalAdvance(textFromDateTime(day.startOfDay()) + u' ');
    };
    const int measured = std::max(width(minimumDate()), width(maximumDate()));
    // A leap year holds every month's and weekday's name and the widest day numbers.
    int longest = 0;
    for (QDate day(2028, 1, 1); day.year() == 2028; day = day.addDays(1))
        longest = std::max(longest, width(day));
    m_measuredFor = key;
    m_missingWidth = std::max(0, longest - measured);
    return m_missingWidth;
}

bool DayEdit::startsTyping(const QKeyEvent &event) const
{
    const QString text = event.text();
    if (text.size() != 1 || !text.at(0).isDigit()
        || (event.modifiers() & (Qt::ControlModifier | Qt::AltModifier | Qt::MetaModifier)))
        return false;
    const QLineEdit *line = lineEdit();
    // A partial selection, such as a single section among several, fits neither case and stays
    // with section editing.
    const bool allSelected = line->hasSelectedText() && line->selectedText() == line->text();
    const bool atStart = !line->hasSelectedText() && line->cursorPosition() == 0;
    return allSelected || atStart;
}

void DayEdit::show(const QString &text)
{
    // Unseen by QDateEdit, which would read each half-typed date as a change of its own.
    const QSignalBlocker blocker(lineEdit());
    lineEdit()->setText(text);
    lineEdit()->setCursorPosition(int(text.size()));
}

void DayEdit::keyPressEvent(QKeyEvent *event)
{
    // An empty string, unlike no value, means that typing has begun; the same event then goes on
    // below and adds its digit as the first character.
    if (!m_typed && startsTyping(*event))
        m_typed = QString();
    if (m_typed) {
        const QString text = event->text();
        if (event->key() == Qt::Key_Escape) {
            m_typed.reset();
            show(textFromDateTime(dateTime()));
            return;
        }
        if (event->key() == Qt::Key_Backspace) {
            // Chopping the last character leaves an empty buffer rather than none, so the typing
            // goes on.
            m_typed->chop(1);
            show(*m_typed);
            return;
        }
        if (text.size() == 1 && text.at(0).isPrint()
            && !(event->modifiers() & (Qt::ControlModifier | Qt::AltModifier | Qt::MetaModifier))) {
            m_typed->append(text);
            show(*m_typed);
            return;
        }
        finishTyping();
    }
    QDateEdit::keyPressEvent(event);
}

void DayEdit::focusOutEvent(QFocusEvent *event)
{
    finishTyping();
    QDateEdit::focusOutEvent(event);
}

void DayEdit::finishTyping()
{
    if (!m_typed)
        return;
    // The buffer is given up before setDate(), so a slot that leads back here finds no typing to
    // finish.
    const QString typed = *std::exchange(m_typed, std::nullopt);
    const std::optional<QDate> day = typedDay(typed, locale(), date());
    if (day && *day >= minimumDate() && *day <= maximumDate())
        setDate(*day);
    // The date's own text again, also where the typing named no day or the same one.
    show(textFromDateTime(dateTime()));
}

#include "moc_DayEdit.cpp"
