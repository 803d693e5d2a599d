#pragma once

#include "ui/views/widgets/SelectionDeleting.h"

#include <QDateTime>
#include <QPointer>
#include <QWidget>

#include <functional>

class Context;
class ContentUnavailable;
class DialogPresenter;
class DocumentsModel;
class QButtonGroup;
class QComboBox;
class QStackedWidget;
class QToolButton;
class ScreenHeader;
class TimeFooter;
class TimeTable;
class TimeTableModel;
class TimerBar;
class TimeTracker;
struct ObjectChanges;

// The Time section: the timer bar, the filter row, the table of the entries the filters let
// through (or the empty state) and the footer of totals, with a header holding the count and
// the screen's two commands. Everything lives in the tracker; the screen only shows it and
// turns confirmed time into a new invoice through the documents model. The entry sheet, the
// invoice sheet and the alert are the window presenter's, keyed by their drafts. Main thread
// only.
class TimeView : public QWidget, public SelectionDeleting
{
    Q_OBJECT

public:
    using Clock = std::function<QDateTime()>;

    // `tracker`, `documents` and `context` (the store's main context) must outlive the view;
    // `presenter` (may be null) shows the sheets and the alert. `clock` gives now.
    TimeView(TimeTracker *tracker, DocumentsModel *documents, Context *context,
        DialogPresenter *presenter, Clock clock, QWidget *parent = nullptr);
    ~TimeView() override;

    // "3 entries"; empty for none.
    [[nodiscard]] static QString subtitle(qsizetype count);
    // "Invoice Time for " and the client's name, or nothing after it.
    [[nodiscard]] static QString invoiceTitle(const TimeTracker &tracker);

    // A window that takes the header into its title row keeps it beside the screen.
    [[nodiscard]] ScreenHeader *header() const { return m_header; }
    [[nodiscard]] TimerBar *timerBar() const { return m_bar; }
    [[nodiscard]] QToolButton *billedButton(int index) const;
    [[nodiscard]] QComboBox *clientPicker() const { return m_client; }
    [[nodiscard]] QComboBox *periodPicker() const { return m_period; }
    [[nodiscard]] TimeTable *table() const { return m_table; }
    [[nodiscard]] TimeTableModel *tableModel() const { return m_model; }
    [[nodiscard]] ContentUnavailable *emptyState() const { return m_empty; }
    [[nodiscard]] TimeFooter *footer() const { return m_footer; }
    [[nodiscard]] QToolButton *createInvoiceButton() const { return m_createInvoice; }
    [[nodiscard]] QToolButton *addEntryButton() const { return m_addEntry; }
    // The table or the empty state.
    [[nodiscard]] QWidget *currentContent() const;

    // Deletes the selected entries the table lists; false when there are none or the table
    // isn't on screen.
    bool deleteSelection() override;

protected:
    void showEvent(QShowEvent *event) override;
    void hideEvent(QHideEvent *event) override;

private:
    void present();
    void showEntries();
    void showFilters();
    void fillClients();
    void follow(const ObjectChanges &changes);
    void confirmInvoice();

    TimeTracker *const m_tracker;
    const QPointer<DocumentsModel> m_documents;
    Context *const m_context;
    const QPointer<DialogPresenter> m_presenter;
    const Clock m_clock;
    ScreenHeader *const m_header;
    TimeTableModel *const m_model;
    TimerBar *m_bar = nullptr;
    QButtonGroup *m_billed = nullptr;
    QComboBox *m_client = nullptr;
    QComboBox *m_period = nullptr;
    QStackedWidget *m_content = nullptr;
    TimeTable *m_table = nullptr;
    ContentUnavailable *m_empty = nullptr;
    TimeFooter *m_footer = nullptr;
    QToolButton *m_createInvoice = nullptr;
    QToolButton *m_addEntry = nullptr;
};
