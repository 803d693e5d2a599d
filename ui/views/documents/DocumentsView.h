#pragma once

#include "core/model/DocumentKind.h"
#include "ui/views/widgets/SelectionDeleting.h"

#include <QPointer>
#include <QWidget>

#include <functional>

class DocumentSession;
class DocumentsModel;
class QStackedWidget;
class ScreenHeader;

// The screen of the Invoices, Quotes or Recurring section. While the open session's document
// belongs to the section (credit notes with the invoices), it shows that session's editor,
// made afresh for every session object and destroyed at once when the model closes or
// replaces it; otherwise it shows the section's list.
//
// The list is the list slot: setList() puts a widget in the placeholder's place, and
// listHeader() is its title row, where the list adds its subtitle and toolbar. The editor is
// made by a maker that the composition root installs, so that this view needs nothing of the
// editor. header() is what the window shows in its title row: the header of the page shown.
// Edit ▸ Delete reaches the list while it is shown; the editor deletes nothing that way.
class DocumentsView : public QWidget, public SelectionDeleting
{
    Q_OBJECT

public:
    // An editor for a session: its screen and its header, both owned by this view from then
    // (the screen may delete its header itself).
    struct Editor
    {
        QWidget *screen = nullptr;
        QWidget *header = nullptr;
    };
    using EditorMaker = std::function<Editor(DocumentSession *session)>;

    // `kind` is the section's: invoice, quote or recurring. `model` must outlive the view.
    DocumentsView(DocumentsModel *model, DocumentKind kind, EditorMaker makeEditor,
        QWidget *parent = nullptr);
    ~DocumentsView() override;

    // Whether the section of `kind` shows documents of `documentKind`.
    [[nodiscard]] static bool owns(DocumentKind kind, DocumentKind documentKind);

    [[nodiscard]] DocumentKind kind() const { return m_kind; }
    // The title row of the page shown, for the window.
    [[nodiscard]] QWidget *header() const;
    [[nodiscard]] ScreenHeader *listHeader() const { return m_listHeader; }
    // The section's placeholder until setList().
    [[nodiscard]] QWidget *list() const { return m_list; }
    // The open session's editor while the section owns it, else null.
    [[nodiscard]] QWidget *editor() const { return m_editor; }
    [[nodiscard]] QWidget *editorHeader() const { return m_editorHeader; }
    // The page shown now: the editor or the list.
    [[nodiscard]] QWidget *currentPage() const;

    // Replaces the list (or the placeholder); the view takes ownership.
    void setList(QWidget *list);
    // Makes the list with `make` when the view is first shown, through setList(): a list
    // reads every document of its kind, which sections nobody opens needn't pay for at start.
    void setListMaker(std::function<QWidget *()> make);
    // Makes the list now when it still waits for the section's first showing, so that the
    // first visit costs what later ones do.
    void prepareList();

protected:
    void showEvent(QShowEvent *event) override;

    bool deleteSelection() override;

private:
    void showSession();
    // Whether the focus was in the editor or its header, and went with them.
    [[nodiscard]] bool dropEditor();
    // Whether the focus is on `widget` or inside it, in the application or its window.
    [[nodiscard]] static bool holdsFocus(const QWidget *widget);
    // The list's rows, else its first stop.
    void focusList();

    const QPointer<DocumentsModel> m_model;
    const DocumentKind m_kind;
    const EditorMaker m_makeEditor;
    std::function<QWidget *()> m_makeList;
    QStackedWidget *const m_pages;
    // Owned by the window once it takes it into its title row.
    const QPointer<QStackedWidget> m_headers;
    ScreenHeader *const m_listHeader;
    QWidget *m_list = nullptr;
    QWidget *m_editor = nullptr;
    QWidget *m_editorHeader = nullptr;
    // The session the editor was made for; compared by identity only.
    const DocumentSession *m_editorSession = nullptr;
};
