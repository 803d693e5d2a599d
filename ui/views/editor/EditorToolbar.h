#pragma once

#include <QKeySequence>
#include <QPointer>
#include <QString>
#include <QWidget>

class DocumentSession;
class DocumentsModel;
class QMenu;
class QPushButton;
class QToolButton;

// The editor's controls in the window's title row: the back button, then the kind's actions
// (the status menu, "Email", "Preview" and "More" of a document; "Create Invoice Now" and
// pause or resume of a recurring template), "Revert" and "Save". Each calls one operation of
// the documents model or the session; only the pause switch of a template that was never
// saved writes the document itself. Calls that close or replace the open session are posted,
// since that destroys the editor and this toolbar with it.
//
// The controls carry no shortcuts of their own; their tooltips quote the menu commands'.
// refresh() brings every title, tooltip and enabling up to date.
class EditorToolbar : public QWidget
{
    Q_OBJECT

public:
    // `session` is the model's open session; both must outlive the toolbar. Without
    // `recordsPayments` "Record Payment…" is disabled.
    EditorToolbar(DocumentSession *session, DocumentsModel *model, bool recordsPayments,
        QWidget *parent = nullptr);

    // "Save (Ctrl+S)", with the shortcut as the platform writes it.
    [[nodiscard]] static QString quoting(const QString &text, const QKeySequence &shortcut);
    // The list a document of the session's kind returns to: "Invoices", "Quotes" or
    // "Recurring Invoices".
    [[nodiscard]] static QString listName(const DocumentSession &session);

    [[nodiscard]] QToolButton *backButton() const { return m_back; }
    // Null for a recurring template.
    [[nodiscard]] QToolButton *statusButton() const { return m_status; }
    [[nodiscard]] QToolButton *emailButton() const { return m_email; }
    [[nodiscard]] QToolButton *previewButton() const { return m_preview; }
    [[nodiscard]] QToolButton *moreButton() const { return m_more; }
    // Null for every other kind than a recurring template.
    [[nodiscard]] QToolButton *createInvoiceButton() const { return m_createInvoice; }
    [[nodiscard]] QToolButton *pauseButton() const { return m_pause; }
    [[nodiscard]] QPushButton *revertButton() const { return m_revert; }
    [[nodiscard]] QPushButton *saveButton() const { return m_save; }
    // The status and "More" menus are filled each time they open.
    [[nodiscard]] QMenu *statusMenu() const { return m_statusMenu; }
    [[nodiscard]] QMenu *moreMenu() const { return m_moreMenu; }

    void refresh();

private:
    void addDocumentActions();
    void addRecurringActions();
    void fillStatusMenu();
    void fillMoreMenu();
    void refreshStatus();
    void refreshRecurring();
    void togglePause();
    // Runs `call` on the next turn of the event loop, unless the model or session is gone.
    void post(std::function<void(DocumentsModel &)> call);

    const QPointer<DocumentSession> m_session;
    const QPointer<DocumentsModel> m_model;
    const bool m_recordsPayments;
    QToolButton *const m_back;
    QToolButton *m_status = nullptr;
    QMenu *m_statusMenu = nullptr;
    QToolButton *m_email = nullptr;
    QToolButton *m_preview = nullptr;
    QToolButton *m_more = nullptr;
    QMenu *m_moreMenu = nullptr;
    QToolButton *m_createInvoice = nullptr;
    QToolButton *m_pause = nullptr;
    QPushButton *const m_revert;
    QPushButton *const m_save;
};
