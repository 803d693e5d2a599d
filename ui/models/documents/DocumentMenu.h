#pragma once

#include "core/documents/StatusAction.h"

#include <QList>
#include <QString>

class Document;

// The items of the document lists' context menu, made afresh each time it opens from the
// documents it applies to, so it follows statuses and payments changed meanwhile.
namespace DocumentMenu {

enum class Command {
    separator,
    open,
    preview,
    email,
    recordPayment,
    remind,
    duplicate,
    convertToInvoice,
    createCreditNote,
    status,
    exportPDFs,
    remove,
};

struct Item
{
    Command command = Command::separator;
    QString title;
    // For Command::status.
    StatusAction action = StatusAction::markSent;
    bool destructive = false;

    friend bool operator==(const Item &, const Item &) = default;
};

// `idCount` counts every id the menu was opened on, found or not; `found` holds the
// documents of those ids that still exist, in the ids' order. The one-document commands apply
// to found.first(); the others to every id. Empty for no ids.
[[nodiscard]] QList<Item> items(qsizetype idCount, const QList<const Document *> &found);

// The delete confirmation of a list of `listKind` for the documents awaiting it: "Delete
// Invoice 2024-017?" names one document by its own kind, "Delete 3 invoices?" counts several
// by the list's word.
[[nodiscard]] QString deleteTitle(const QList<const Document *> &pending, DocumentKind listKind);
// "Delete", or "Delete 3" for several.
[[nodiscard]] QString deleteButton(qsizetype count);
[[nodiscard]] QString deleteMessage();

} // namespace DocumentMenu
