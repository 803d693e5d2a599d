/*
 * Builds the lists' context menu as plain values, and the texts of the delete question, without
 * changing a document itself. The items come in sections: commands for a single document, then the
 * status changes the documents share, then export and delete. The first two sections follow the
 * documents found, the last one the number of ids, so a menu opened on ids whose documents are
 * gone still offers export and delete.
 */
#include "ui/models/documents/DocumentMenu.h"

#include "core/documents/Payments.h"
#include "core/model/Document.h"
#include "core/values/PlainText.h"

#include <QCoreApplication>

#include <algorithm>

namespace DocumentMenu {

namespace {

QString menuText(const char *text)
{
    return QCoreApplication::translate("DocumentMenu", text);
}

Item menuItem(Command command, QString title)
{
    return Item {command, std::move(title)};
}

// Called for exactly one found document. What it offers depends on the document's state and kind,
// so a quote gets the conversion and an invoice the credit note.
void addOneDocumentItems(QList<Item> &result, const Document &document)
{
    result << menuItem(Command::open, menuText("Open"))
           << menuItem(Command::preview, menuText("Preview"))
           << menuItem(Command::email, menuText("Email\u2026"));
    if (document.acceptsPayments()) {
        result << menuItem(Command::recordPayment, menuText("Record Payment\u2026"));
        if (Payments::canSendReminder(document))
            result << menuItem(Command::remind,
                menuText("Send %1\u2026").arg(title(document.nextReminderLevel())));
    }
    result << menuItem(Command::separator, {})
           << menuItem(Command::duplicate, menuText("Duplicate"));
    if (document.kind() == DocumentKind::quote)
        result << menuItem(Command::convertToInvoice, menuText("Convert to Invoice"));
    if (document.kind() == DocumentKind::invoice)
        result << menuItem(Command::createCreditNote, menuText("Create Credit Note"));
}

} // namespace

QList<Item> items(qsizetype idCount, const QList<const Document *> &found)
{
    QList<Item> result;
    if (found.size() == 1)
        addOneDocumentItems(result, *found.first());

    if (!found.isEmpty()) {
        // The actions offered are those common to the documents: if one of three doesn't allow
        // markSent, markSent is left out for the three.
        QList<QList<StatusAction>> offered;
        offered.reserve(found.size());
        for (const Document *document : found)
            offered << statusActions(*document);
        bool separated = false;
        // Walking the fixed list gives the same order of actions whichever document comes first.
        for (StatusAction action : allStatusActions) {
            const bool common = std::ranges::all_of(
                offered, [action](const auto &actions) { return actions.contains(action); });
            if (!common)
                continue;
            // The separator waits for the first common action, so documents that share none leave
            // no empty section behind.
            if (!separated)
                result << menuItem(Command::separator, {});
            separated = true;
            // In a mixed selection the wording follows the first document's kind.
            Item item = menuItem(Command::status, title(action, found.first()->kind()));
            item.action = action;
            result << item;
        }
    }

    if (idCount > 0) {
        // With idCount 3 the texts read "Export 3 PDFs…" and "Delete 3…", even when one of the
        // three documents was not found.
        const QString count = QString::number(idCount);
        result << menuItem(Command::separator, {})
               << menuItem(Command::exportPDFs,
                      idCount == 1 ? menuText("Export PDF\u2026")
                                   : menuText("Export %1 PDFs\u2026").arg(count))
               << menuItem(Command::separator, {});
        Item remove = menuItem(
            Command::remove, idCount == 1 ? menuText("Delete\u2026") : menuText("Delete %1\u2026").arg(count));
        remove.destructive = true;
        result << remove;
    }
    // A menu never opens on a separator.
    if (!result.isEmpty() && result.first().command == Command::separator)
        result.removeFirst();
    return result;
}

QString deleteTitle(const QList<const Document *> &pending, DocumentKind listKind)
{
    if (pending.size() == 1)
        return menuText("Delete %1 %2?")
            .arg(title(pending.first()->kind()), PlainText::isolated(pending.first()->number()));
    return menuText("Delete %1 %2?")
        .arg(QString::number(pending.size()), pluralTitle(listKind).toLower());
}

QString deleteButton(qsizetype count)
{
    return count == 1 ? menuText("Delete") : menuText("Delete %1").arg(QString::number(count));
}

QString deleteMessage()
{
    return menuText("This can't be undone.");
}

} // namespace DocumentMenu
