#pragma once

#include "ui/models/commands/PendingAlert.h"

#include "core/model/DocumentKind.h"

#include <QString>

#include <functional>
#include <optional>

// The alerts the main window shows for the documents model's pending values: their titles,
// messages and buttons. The model decides when each is pending; this only words it.
namespace DocumentAlerts {

// The open document's kind and number, when a document is open.
struct OpenDocument
{
    DocumentKind kind = DocumentKind::invoice;
    QString number;
};

// "Save changes to Invoice 2024-001?", or "Save changes?" without an open document.
[[nodiscard]] QString unsavedTitle(const std::optional<OpenDocument> &document);
// "Mark as unpaid?" for one document (or none known), else "Mark 3 invoices as unpaid?".
[[nodiscard]] QString unpaidTitle(std::optional<int> documents);
// "Its recorded payment is removed." for one payment, "The 4 recorded payments are removed."
// otherwise, empty when nothing is pending.
[[nodiscard]] QString unpaidMessage(std::optional<int> payments);

// Save, Don't Save or Cancel before leaving a document with unsaved changes. `resolve` gets
// whether to save; `clear` drops the parked continuation.
[[nodiscard]] PendingAlert unsavedChanges(const std::optional<OpenDocument> &document,
    std::function<void(bool save)> resolve, std::function<void()> clear);
// Save, Cancel or Don't Save before quitting with unsaved changes, worded as the
// unsaved-changes question. `clear` forgets the question (Cancel and dismissal).
// Quit Anyway or Cancel while the library's own changes (outside the open document) couldn't be
// saved; `reason` is the store's message. `clear` forgets the question.
[[nodiscard]] PendingAlert quitWithUnsavedLibrary(
    const QString &reason, std::function<void()> quit, std::function<void()> clear);
[[nodiscard]] PendingAlert quitWithUnsavedChanges(const std::optional<OpenDocument> &document,
    std::function<void()> save, std::function<void()> dontSave, std::function<void()> clear);
// Quit or Cancel once the disk lost part of the library, so that no change is saved until the
// app opens it again: names the open document when `changed` (its changes among those lost),
// and offers no Save. `clear` forgets the question.
[[nodiscard]] PendingAlert quitWithUnsavableChanges(const std::optional<OpenDocument> &changed,
    std::function<void()> quit, std::function<void()> clear);
// While a quit waits for the library's check to let its changes be saved: says so, and "Don't
// Quit" (`stay`) keeps the app running, the changes saved once the check ends.
[[nodiscard]] PendingAlert quitAfterCheck(std::function<void()> stay);
[[nodiscard]] PendingAlert markUnpaid(std::optional<int> documents, std::optional<int> payments,
    std::function<void()> confirm, std::function<void()> clear);
// Delete or Cancel before deleting recurring templates, titled by the caller; the invoices
// they made stay.
[[nodiscard]] PendingAlert deleteRecurring(
    const QString &title, std::function<void()> confirm, std::function<void()> clear);
[[nodiscard]] PendingAlert exportFailure(const QString &text, std::function<void()> clear);
[[nodiscard]] PendingAlert recurringFailure(const QString &text, std::function<void()> clear);
[[nodiscard]] PendingAlert remoteNotice(
    const QString &title, const QString &text, std::function<void()> clear);
[[nodiscard]] PendingAlert saveFailure(const QString &text, std::function<void()> clear);
// A save the damaged library refused: named as damage, with the way out.
[[nodiscard]] PendingAlert damagedSave(std::function<void()> clear);

} // namespace DocumentAlerts
