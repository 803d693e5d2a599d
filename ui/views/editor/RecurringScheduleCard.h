#pragma once

#include "core/documents/RecurringSchedule.h"

#include <QPointer>
#include <QString>
#include <QWidget>

class Bindings;
class DocumentSession;
class QComboBox;
class QDateEdit;
class QLabel;
class QSpinBox;
class RecurringBadge;

// The schedule of an open recurring template: how often, the next invoice, the end, whether
// made invoices are marked sent, and their service period. Every control writes straight into
// the template and only what the user changed, so opening a template leaves it clean.
class RecurringScheduleCard : public QWidget
{
    Q_OBJECT

public:
    static constexpr int maximumInterval = 52;
    static constexpr int maximumEndCount = 999;

    // The card must not outlive the session's records: destroy it with the session.
    explicit RecurringScheduleCard(DocumentSession *session, QWidget *parent = nullptr);

    // "Every month on the 1st · 3 made so far", "Paused · None made yet".
    [[nodiscard]] static QString summary(const RecurringSchedule &schedule, RecurringState state);

    [[nodiscard]] RecurringBadge *badge() const { return m_badge; }
    [[nodiscard]] QLabel *summaryLabel() const { return m_summary; }
    [[nodiscard]] QSpinBox *intervalBox() const { return m_interval; }
    [[nodiscard]] QComboBox *unitPicker() const { return m_unit; }
    [[nodiscard]] QDateEdit *nextDateField() const { return m_nextDate; }
    [[nodiscard]] QLabel *dueNote() const { return m_dueNote; }
    [[nodiscard]] QComboBox *endPicker() const { return m_end; }
    [[nodiscard]] QSpinBox *endCountBox() const { return m_endCount; }
    [[nodiscard]] QDateEdit *endDateField() const { return m_endDate; }
    [[nodiscard]] QComboBox *sentPicker() const { return m_sent; }
    [[nodiscard]] QComboBox *periodPicker() const { return m_period; }

    // Shows the template as it is now.
    void refresh();

private:
    const QPointer<DocumentSession> m_session;
    Bindings *const m_bindings;
    RecurringBadge *const m_badge;
    QLabel *const m_summary;
    QSpinBox *const m_interval;
    QComboBox *const m_unit;
    QDateEdit *const m_nextDate;
    QLabel *const m_dueNote;
    QComboBox *const m_end;
    QSpinBox *const m_endCount;
    QDateEdit *const m_endDate;
    QComboBox *const m_sent;
    QComboBox *const m_period;
};
