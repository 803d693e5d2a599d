#pragma once

#include <QDate>
#include <QDateEdit>
#include <QLocale>
#include <QString>

#include <optional>

// A day field in the locale's short date form that also takes a whole date typed over it.
// With all of its text selected (Ctrl+A) or the cursor at its start (Home), typing a digit
// begins a new date, which replaces the whole date when editing ends (Return, leaving the
// field, any key that moves); text that names no day keeps the date as it was, and Escape
// drops the typing. Otherwise it edits section by section as QDateEdit does. The date
// changes only when editing ends (no keyboard tracking).
class DayEdit : public QDateEdit
{
    Q_OBJECT

public:
    explicit DayEdit(QWidget *parent = nullptr);

    // The day `text` names in `locale`'s short form, with one or two digits for day and month
    // and a year of two or four digits; a two-digit year falls in the century of `near`.
    [[nodiscard]] static std::optional<QDate> typedDay(
        const QString &text, const QLocale &locale, QDate near);

    // Wide enough for the longest day of the display form, not only for the first and last
    // day QDateEdit measures: a month or weekday name of another day can be longer.
    [[nodiscard]] QSize sizeHint() const override;
    [[nodiscard]] QSize minimumSizeHint() const override;

protected:
    void keyPressEvent(QKeyEvent *event) override;
    void focusOutEvent(QFocusEvent *event) override;

private:
    [[nodiscard]] bool startsTyping(const QKeyEvent &event) const;
    void show(const QString &text);
    void finishTyping();

    // How much wider the longest day is than what QDateEdit measures; kept per form and font.
    [[nodiscard]] int missingWidth() const;

    std::optional<QString> m_typed;
    mutable QString m_measuredFor;
    mutable int m_missingWidth = 0;
};
