#pragma once

#include "ui/models/commands/CommandTargets.h"

#include <QPointer>

class AppEnvironment;
class ClientsModel;
class DocumentsModel;

// The menu commands' targets over the environment's models. A command reaches the model
// that exists for it; an area whose model isn't built in is reported missing, so its menu
// items show disabled instead of doing nothing. What the menus and the section guard ask of
// the open document and the lists goes to the documents model. Main thread only.
class AppCommandTargets final : public CommandTargets
{
    Q_OBJECT

public:
    // `environment` is not owned and must outlive the targets.
    explicit AppCommandTargets(AppEnvironment *environment, QObject *parent = nullptr);

    [[nodiscard]] bool provides(Area area) const override;

    [[nodiscard]] bool hasOpenDocument() const override;
    [[nodiscard]] std::optional<DocumentKind> openDocumentKind() const override;
    [[nodiscard]] std::optional<QUuid> openDocumentID() const override;
    [[nodiscard]] bool openDocumentHasChanges() const override;
    [[nodiscard]] bool openDocumentIsNew() const override;
    [[nodiscard]] bool showsPreviewWithOpenDocument() const override;
    [[nodiscard]] std::optional<QUuid> singleSelectedDocument() const override;

    void commitPendingEdit() override;
    void requestClose(Continuation then) override;
    void closeDocument() override;
    // A client given by an ID text that no longer names a client starts nothing.
    void newDocument(DocumentKind kind, const QString &clientObjectID) override;
    void save() override;
    void addItem() override;
    void requestCatalogItem() override;
    void addPercentageDiscount() override;
    void addFee() override;
    void togglePreview() override;
    void exportOpenDocument() override;
    // Nothing for a recurring template: it prints no document of its own.
    void exportDocument(const QUuid &document) override;
    // E-mail and reminders only while the e-mail sheet can show them.
    void emailOpenDocument() override;
    void startEmail(const QUuid &document) override;
    void remindOpenDocument() override;
    void remind(const QUuid &document, const QDate &today) override;
    // Only while the record-payment sheet can show the draft.
    void recordPayment(const QUuid &document, const QDate &today) override;
    void revertOpenDocument() override;

    void newClient() override;
    void chooseClientImportFile() override;
    void newCatalogItem() override;
    // The clients screen gets the hook only while documents can be opened where they are
    // made; until then its "New Invoice" and "New Quote" show disabled.
    void installStartDocument(StartDocument start) override;

    // True once the window has the palette, so that Quick Open never opens unseen.
    [[nodiscard]] bool hasQuickOpen() const override;
    void setHasQuickOpen(bool has);
    [[nodiscard]] bool quickOpenIsPresented() const override;
    // Nothing while the lock is engaged.
    void setQuickOpenPresented(bool presented) override;

private:
    [[nodiscard]] DocumentsModel *documents() const;
    [[nodiscard]] ClientsModel *clients() const;

    const QPointer<AppEnvironment> m_environment;
    bool m_hasQuickOpen = false;
};
