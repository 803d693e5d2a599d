#pragma once

#include "ui/models/navigation/SidebarSection.h"

#include "core/model/DocumentKind.h"

#include <QDate>
#include <QObject>
#include <QString>
#include <QUuid>

#include <functional>
#include <optional>

// What the menu commands and the main window ask of the documents, clients, catalog and Quick
// Open models. The models plug in by overriding; until they do, every query answers that
// nothing is there and every operation does nothing, so a command whose target is missing is
// present but has no effect. Main thread only.
class CommandTargets : public QObject
{
    Q_OBJECT

public:
    // Runs once the user's unsaved changes are saved or discarded.
    using Continuation = std::function<void()>;
    // Starts a new document of a kind for a client, given by its object identifier's text.
    using StartDocument = std::function<void(DocumentKind kind, const QString &clientObjectID)>;

    // What commands need in order to work, one per group of menu items: `documents` starts,
    // saves and closes documents; `editor` changes or shows the open document's content;
    // `pdf` exports; `email` writes e-mails and reminders; `payments` opens the record-payment
    // sheet; `clients` and `catalog` are their screens.
    enum class Area : uint8_t { documents, editor, pdf, email, payments, clients, catalog };

    using QObject::QObject;

    // Whether the area's model is built in. Menu items of a missing area show disabled, so a
    // command never silently does nothing.
    [[nodiscard]] virtual bool provides(Area area) const
    {
        (void)area;
        return true;
    }

    // The section that shows documents of a kind: credit notes live with the invoices.
    [[nodiscard]] static SidebarSection section(DocumentKind kind);

    // The open document.
    [[nodiscard]] virtual bool hasOpenDocument() const { return false; }
    [[nodiscard]] virtual std::optional<DocumentKind> openDocumentKind() const
    {
        return std::nullopt;
    }
    [[nodiscard]] virtual std::optional<QUuid> openDocumentID() const { return std::nullopt; }
    // True while the open document was never saved or has unsaved changes.
    [[nodiscard]] virtual bool openDocumentHasChanges() const { return false; }
    // True while the open document was never saved.
    [[nodiscard]] virtual bool openDocumentIsNew() const { return false; }
    // True while the editor's preview is shown for an open document.
    [[nodiscard]] virtual bool showsPreviewWithOpenDocument() const { return false; }
    // The one document selected in the list when exactly one is, and it still exists.
    [[nodiscard]] virtual std::optional<QUuid> singleSelectedDocument() const
    {
        return std::nullopt;
    }

    // Finishes the edit of the open document's focused field (the editor's hook), so that
    // what is still being typed there counts before a command reads or leaves the document.
    virtual void commitPendingEdit() { }
    // The unsaved-changes guard: runs `then` at once when nothing is unsaved (closing the open
    // document first), otherwise parks it until the user answers.
    virtual void requestClose(Continuation then) { (void)then; }
    // Closes the open document, discarding its unsaved changes.
    virtual void closeDocument() { }
    virtual void newDocument(DocumentKind kind, const QString &clientObjectID)
    {
        (void)kind;
        (void)clientObjectID;
    }
    virtual void save() { }
    virtual void addItem() { }
    // Asks the editor to open its catalog chooser.
    virtual void requestCatalogItem() { }
    virtual void addPercentageDiscount() { }
    virtual void addFee() { }
    virtual void togglePreview() { }
    virtual void exportOpenDocument() { }
    // A saved document as it is in the file, through the save dialog.
    virtual void exportDocument(const QUuid &document) { (void)document; }
    virtual void emailOpenDocument() { }
    virtual void startEmail(const QUuid &document) { (void)document; }
    virtual void recordPayment(const QUuid &document, const QDate &today)
    {
        (void)document;
        (void)today;
    }
    virtual void remindOpenDocument() { }
    virtual void remind(const QUuid &document, const QDate &today)
    {
        (void)document;
        (void)today;
    }
    // Throws away the open document's unsaved changes.
    virtual void revertOpenDocument() { }

    // The clients and catalog screens.
    virtual void newClient() { }
    virtual void chooseClientImportFile() { }
    virtual void newCatalogItem() { }
    // The clients screen calls `start` when the user starts a document for a client.
    virtual void installStartDocument(StartDocument start) { (void)start; }

    // The Quick Open palette; absent until its model exists.
    [[nodiscard]] virtual bool hasQuickOpen() const { return false; }
    [[nodiscard]] virtual bool quickOpenIsPresented() const { return false; }
    virtual void setQuickOpenPresented(bool presented) { (void)presented; }

signals:
    // The open document, its unsaved state or its preview changed.
    void openDocumentChanged();
    // The palette was shown or hidden.
    void quickOpenPresentedChanged();
};
