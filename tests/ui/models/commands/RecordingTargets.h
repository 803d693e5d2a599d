/*
 * Gives a test a replacement for the real command targets: the test sets the state in plain
 * fields, runs the code under test and compares the lines in calls. Queries about the open
 * document depend on openKind, which gates the flags beside it. Opening, closing and presenting
 * quick open also change these fields, so later queries in the same test see the result. A parked
 * continuation is left to the test, which runs or drops it as the user's answer.
 */
#pragma once

#include "ui/models/commands/CommandTargets.h"

#include <QStringList>

#include <functional>
#include <optional>

// Command targets that record every operation as a line of text and answer queries from
// plain fields. requestClose parks its continuation while the open document has changes, as
// the documents model does.
class RecordingTargets : public CommandTargets
{
public:
    // The open document; absent: none is open.
    std::optional<DocumentKind> openKind;
    QUuid openID = QUuid::fromString(QStringLiteral("{00000000-0000-0000-0000-00000000000a}"));
    bool hasChanges = false;
    bool isNew = false;
    bool previewShown = false;
    std::optional<QUuid> selected;
    bool quickOpen = true;
    bool quickOpenShown = false;
    // Whether commitPendingEdit is recorded too, and what it does besides.
    bool recordsCommits = false;
    // Runs inside commitPendingEdit, so it can change fields such as hasChanges before the caller
    // asks about them.
    std::function<void()> onCommit;

    QStringList calls;
    // Holds one continuation at most: a second parked close overwrites the first.
    Continuation parked;

    [[nodiscard]] bool hasOpenDocument() const override { return openKind.has_value(); }
    [[nodiscard]] std::optional<DocumentKind> openDocumentKind() const override { return openKind; }
    [[nodiscard]] std::optional<QUuid> openDocumentID() const override
    {
        // The wrap gives both branches a common type; a bare QUuid and std::nullopt have none.
        return openKind ? std::optional(openID) : std::nullopt;
    }
    // closeDocument leaves hasChanges and isNew as they were, so both answers need openKind to be
    // false once nothing is open.
    [[nodiscard]] bool openDocumentHasChanges() const override { return openKind && hasChanges; }
    [[nodiscard]] bool openDocumentIsNew() const override { return openKind && isNew; }
    [[nodiscard]] bool showsPreviewWithOpenDocument() const override
    {
        return openKind && previewShown;
    }
    [[nodiscard]] std::optional<QUuid> singleSelectedDocument() const override { return selected; }

    void commitPendingEdit() override
    {
        if (recordsCommits)
            record(QStringLiteral("commitPendingEdit"));
        if (onCommit)
            onCommit();
    }
    void requestClose(Continuation then) override
    {
        calls << QStringLiteral("requestClose");
        if (openDocumentHasChanges()) {
            parked = std::move(then);
            return;
        }
        // Reset before the continuation runs: one that calls newDocument sets openKind again, and
        // a later reset would wipe the new document.
        openKind.reset();
        then();
    }
    void closeDocument() override
    {
        record(QStringLiteral("closeDocument"));
        openKind.reset();
    }
    void newDocument(DocumentKind kind, const QString &client) override
    {
        // The kind is written as its enum number, so a quote for client-7 reads "newDocument 1
        // client-7".
        record(QStringLiteral("newDocument %1 %2").arg(int(kind)).arg(client));
        openKind = kind;
        isNew = true;
    }
    void save() override { record(QStringLiteral("save")); }
    void addItem() override { record(QStringLiteral("addItem")); }
    void requestCatalogItem() override { record(QStringLiteral("requestCatalogItem")); }
    void addPercentageDiscount() override { record(QStringLiteral("addPercentageDiscount")); }
    void addFee() override { record(QStringLiteral("addFee")); }
    void togglePreview() override { record(QStringLiteral("togglePreview")); }
    void exportOpenDocument() override { record(QStringLiteral("exportOpenDocument")); }
    void exportDocument(const QUuid &id) override { record(QStringLiteral("exportDocument"), id); }
    void emailOpenDocument() override { record(QStringLiteral("emailOpenDocument")); }
    void startEmail(const QUuid &id) override { record(QStringLiteral("startEmail"), id); }
    void recordPayment(const QUuid &id, const QDate &today) override
    {
        // The date comes first in ISO form, such as "recordPayment 2025-03-10", and record adds
        // the id without braces.
        record(QStringLiteral("recordPayment %1").arg(today.toString(Qt::ISODate)), id);
    }
    void remindOpenDocument() override { record(QStringLiteral("remindOpenDocument")); }
    void remind(const QUuid &id, const QDate &today) override
    {
        record(QStringLiteral("remind %1").arg(today.toString(Qt::ISODate)), id);
    }
    void revertOpenDocument() override { record(QStringLiteral("revertOpenDocument")); }
    void newClient() override { record(QStringLiteral("newClient")); }
    void chooseClientImportFile() override { record(QStringLiteral("chooseClientImportFile")); }
    void newCatalogItem() override { record(QStringLiteral("newCatalogItem")); }
    // Kept but not recorded, so installing the function leaves no line in calls. Tests call it
    // through startDocument.
    void installStartDocument(StartDocument start) override { startDocument = std::move(start); }
    [[nodiscard]] bool hasQuickOpen() const override { return quickOpen; }
    [[nodiscard]] bool quickOpenIsPresented() const override { return quickOpenShown; }
    void setQuickOpenPresented(bool presented) override
    {
        // The flag prints as a number: true gives "setQuickOpenPresented 1".
        record(QStringLiteral("setQuickOpenPresented %1").arg(presented));
        // Set before the signal, so that a slot asking quickOpenIsPresented gets the new value.
        quickOpenShown = presented;
        emit quickOpenPresentedChanged();
    }

    StartDocument startDocument;

private:
    void record(const QString &call, const std::optional<QUuid> &id = std::nullopt)
    {
        // Both values go in with one arg call, so a percent marker inside the call text is not
        // filled by the id.
        calls << (id ? QStringLiteral("%1 %2").arg(call, id->toString(QUuid::WithoutBraces))
                     : call);
    }
};
