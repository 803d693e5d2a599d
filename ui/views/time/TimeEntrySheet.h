#pragma once

#include <QDialog>
#include <QPointer>
#include <QString>

#include <functional>

class Context;
class QCheckBox;
class QComboBox;
class QDateEdit;
class QFormLayout;
class QLabel;
class QLineEdit;
class QPushButton;
class QTimeEdit;
class TimeEntryDraft;
class TimeTracker;
struct ObjectChanges;

// The sheet in which the user adds a time entry by hand or edits one (the running timer
// included). Every control writes the draft at once; the summary under the form says how
// long the entry is, or what forbids saving. Each button ends by clearing the tracker's
// `editing`, which closes the sheet; a save the draft refuses keeps it open. Main thread only.
class TimeEntrySheet : public QDialog
{
    Q_OBJECT

public:
    static constexpr int fixedWidth = 420;

    // `draft` is the tracker's `editing`; `context` the store's main context. The tracker and
    // context must outlive the sheet; the draft may go first.
    TimeEntrySheet(
        TimeEntryDraft *draft, TimeTracker *tracker, Context *context, QWidget *parent = nullptr);

    // "Add Time Entry", "Edit Running Timer" or "Edit Time Entry".
    [[nodiscard]] static QString heading(const TimeEntryDraft &draft);
    // The problem, else "Running for 1:30 h." or "3:00 h, ending the next day.".
    [[nodiscard]] static QString summary(const TimeEntryDraft &draft);

    [[nodiscard]] QLabel *headingLabel() const { return m_heading; }
    [[nodiscard]] QComboBox *clientPicker() const { return m_client; }
    [[nodiscard]] QComboBox *projectPicker() const { return m_project; }
    [[nodiscard]] QLineEdit *noteField() const { return m_note; }
    [[nodiscard]] QDateEdit *dateField() const { return m_date; }
    [[nodiscard]] QTimeEdit *fromField() const { return m_from; }
    // Null while the draft edits the running timer.
    [[nodiscard]] QTimeEdit *toField() const { return m_to; }
    [[nodiscard]] QCheckBox *billableBox() const { return m_billable; }
    [[nodiscard]] QLabel *summaryLabel() const { return m_summary; }
    // Null for a new entry.
    [[nodiscard]] QPushButton *deleteButton() const { return m_delete; }
    [[nodiscard]] QPushButton *cancelButton() const { return m_cancel; }
    [[nodiscard]] QPushButton *saveButton() const { return m_save; }

    void remove();
    void cancel();
    void save();

protected:
    void keyPressEvent(QKeyEvent *event) override;

private:
    void showDraft();
    void fillPickers();
    void follow(const ObjectChanges &changes);
    // Runs a picker's choice; a store that can't be read is reported through the tracker.
    void pick(const std::function<void()> &choose);
    [[nodiscard]] bool isCurrent() const;

    const QPointer<TimeEntryDraft> m_draft;
    const QPointer<TimeTracker> m_tracker;
    Context *const m_context;
    QLabel *const m_heading;
    QComboBox *const m_client;
    QComboBox *const m_project;
    QLineEdit *const m_note;
    QDateEdit *const m_date;
    QTimeEdit *const m_from;
    QTimeEdit *m_to = nullptr;
    QCheckBox *const m_billable;
    QLabel *const m_summary;
    QPushButton *m_delete = nullptr;
    QPushButton *const m_cancel;
    QPushButton *const m_save;
};
