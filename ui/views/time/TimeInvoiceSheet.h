#pragma once

#include <QDialog>
#include <QList>
#include <QPointer>
#include <QString>

#include <functional>

class FormattedField;
class QCheckBox;
class QComboBox;
class QGridLayout;
class QLabel;
class QPushButton;
class QScrollArea;
class TimeEntry;
class TimeInvoiceDraft;

// The sheet that turns tracked time into invoice lines: the draft's candidates with a tick
// each, how they become lines, the hourly rate, and a preview of the lines, the billed time
// and the total. It keeps nothing of its own: every control writes the draft at once and
// everything shown follows the draft's signals in place. What confirming does, and closing
// the sheet, is up to its maker. Main thread only.
class TimeInvoiceSheet : public QDialog
{
    Q_OBJECT

public:
    static constexpr int fixedWidth = 520;
    static constexpr int rowHeight = 28;
    static constexpr int listMaximumHeight = 220;

    // `draft` must outlive the sheet or go first, which the sheet survives.
    TimeInvoiceSheet(TimeInvoiceDraft *draft, const QString &title, const QString &action,
        std::function<void()> confirm, std::function<void()> cancel, QWidget *parent = nullptr);

    // The candidate list's height for `count` rows: it grows with them up to a limit.
    [[nodiscard]] static int listHeight(qsizetype count);
    // "Project · note", each part only when present.
    [[nodiscard]] static QString description(const TimeEntry &entry);

    // The confirming button's title, for makers whose wording follows the ticks.
    void setAction(const QString &action);

    [[nodiscard]] QLabel *titleLabel() const { return m_title; }
    // The sentence shown instead of the controls when there is nothing to bill; null otherwise.
    [[nodiscard]] QLabel *emptyLabel() const { return m_empty; }
    // Null without candidates, like the controls below.
    [[nodiscard]] QScrollArea *candidateList() const { return m_list; }
    [[nodiscard]] const QList<QCheckBox *> &candidateBoxes() const { return m_boxes; }
    [[nodiscard]] QComboBox *groupingPicker() const { return m_grouping; }
    [[nodiscard]] FormattedField *rateField() const { return m_rate; }
    // Per preview line: title, hours, amount.
    [[nodiscard]] QList<QStringList> previewLines() const;
    [[nodiscard]] QLabel *billedLabel() const { return m_billed; }
    [[nodiscard]] QLabel *totalLabel() const { return m_total; }
    [[nodiscard]] QPushButton *cancelButton() const { return m_cancelButton; }
    [[nodiscard]] QPushButton *confirmButton() const { return m_confirmButton; }

    void cancel();
    void confirm();

protected:
    void keyPressEvent(QKeyEvent *event) override;

private:
    struct PreviewRow
    {
        QLabel *title;
        QLabel *hours;
        QLabel *amount;
    };

    void buildControls();
    void showChosen();
    void showGrouping();
    void showRate();
    void showPreview();
    void setPreviewRowCount(qsizetype count);

    const QPointer<TimeInvoiceDraft> m_draft;
    const std::function<void()> m_confirm;
    const std::function<void()> m_cancel;
    QLabel *const m_title;
    QLabel *m_empty = nullptr;
    QScrollArea *m_list = nullptr;
    QList<QCheckBox *> m_boxes;
    QComboBox *m_grouping = nullptr;
    FormattedField *m_rate = nullptr;
    QGridLayout *m_preview = nullptr;
    QList<PreviewRow> m_previewRows;
    QLabel *m_billed = nullptr;
    QLabel *m_total = nullptr;
    QPushButton *const m_cancelButton;
    QPushButton *const m_confirmButton;
};
