/*
 * Builds the PendingAlert values behind the main window's questions and failure notices, filling
 * in the wording and attaching the caller's callbacks to buttons. Nothing here keeps state or runs
 * a callback: the callbacks are only stored in the returned value, so their effects wait until a
 * button is picked or the alert is dismissed. Questions carry their clearing callback twice, as
 * the Cancel button's action and as `dismiss`, while plain notices go through notice() with a lone
 * OK button. Titles and messages that name a document share documentName().
 */
#include "ui/models/commands/DocumentAlerts.h"

#include "core/values/Identity.h"
#include "core/values/PlainText.h"

#include <QCoreApplication>

#include <utility>

namespace DocumentAlerts {
namespace {

// Free functions have no QObject::tr, so this one looks texts up under the fixed context
// "DocumentAlerts". Without a matching translation, Qt returns the source text.
QString tr(const char *text)
{
    return QCoreApplication::translate("DocumentAlerts", text);
}

// The action stays empty because OK has nothing to do beyond the alert's own `dismiss`.
PendingAlert::Button okButton()
{
    return {tr("OK"), PendingAlert::Button::Role::normal, {}};
}

// The document's kind and number, as they stand; a document without a number by its kind
// alone, with no gap after it.
QString documentName(const OpenDocument &document)
{
    // Trimming serves only this test: a number of nothing but spaces counts as missing, while a
    // real number is passed on below untrimmed.
    if (document.number.trimmed().isEmpty())
        return ::title(document.kind);
    return ::title(document.kind) + u' ' + PlainText::isolated(document.number);
}

// `clear` is used once here, as `dismiss`, so it can be moved; the questions below copy theirs
// because the Cancel button needs it too.
PendingAlert notice(
    const QString &id, const QString &title, const QString &text, std::function<void()> clear)
{
    return {id, title, text, {okButton()}, std::move(clear)};
}

} // namespace

QString unsavedTitle(const std::optional<OpenDocument> &document)
{
    if (!document)
        return tr("Save changes?");
    return QStringLiteral("Save changes to %1?").arg(documentName(*document));
}

QString unpaidTitle(std::optional<int> documents)
{
    // The missing count is tested first, since dereferencing an empty optional is undefined.
    if (!documents || *documents == 1)
        return tr("Mark as unpaid?");
    return QStringLiteral("Mark %1 invoices as unpaid?").arg(*documents);
}

QString unpaidMessage(std::optional<int> payments)
{
    // Without a count the message is an empty string, and markUnpaid() then shows its title alone.
    if (!payments)
        return {};
    if (*payments == 1)
        return tr("Its recorded payment is removed.");
    return QCoreApplication::translate("DocumentAlerts", "The %1 recorded payments are removed.")
        .arg(*payments);
}

// Both answers go through the one `resolve`, so each button's lambda holds its own copy and passes
// true to save or false to discard. Cancel never calls `resolve`.
PendingAlert unsavedChanges(const std::optional<OpenDocument> &document,
    std::function<void(bool save)> resolve, std::function<void()> clear)
{
    using Role = PendingAlert::Button::Role;
    return {
        QStringLiteral("pendingLeave"),
        unsavedTitle(document),
        tr("Your changes are lost if you don't save them."),
        {
            {tr("Save"), Role::normal,
                [resolve] {
                    resolve(true);
                }},
            {tr("Don't Save"), Role::destructive,
                [resolve] {
                    resolve(false);
                }},
            {tr("Cancel"), Role::cancel, clear},
        },
        clear,
    };
}

// Unlike unsavedChanges(), saving and discarding arrive as separate callbacks. Each belongs to a
// single button and is moved there, while `clear` is copied for Cancel and for `dismiss`.
PendingAlert quitWithUnsavedChanges(const std::optional<OpenDocument> &document,
    std::function<void()> save, std::function<void()> dontSave, std::function<void()> clear)
{
    using Role = PendingAlert::Button::Role;
    return {
        QStringLiteral("quitWithUnsavedChanges"),
        unsavedTitle(document),
        tr("Your changes are lost if you don't save them."),
        {
            {tr("Save"), Role::normal, std::move(save)},
            {tr("Cancel"), Role::cancel, clear},
            {tr("Don't Save"), Role::destructive, std::move(dontSave)},
        },
        clear,
    };
}

PendingAlert quitWithUnsavedLibrary(
    const QString &reason, std::function<void()> quit, std::function<void()> clear)
{
    using Role = PendingAlert::Button::Role;
    // The message template puts its own full stop after the reason, so trailing ones are removed:
    // "Disk full." becomes "Disk full" and reads "couldn't save them: Disk full. If you quit now,
    // they are lost." The loop also strips several in a row, such as an ellipsis typed as three
    // dots.
    QString text = reason.trimmed();
    while (text.endsWith(u'.'))
        text.chop(1);
    // Both values go into one arg() call, which substitutes them in a single pass. With chained
    // calls, a "%2" inside the first value would be taken for a placeholder.
    return {
        QStringLiteral("quitWithUnsavedLibrary"),
        tr("Quit without saving your latest changes?"),
        tr("%1 couldn't save them: %2. If you quit now, they are lost.")
            .arg(Identity::productName(), text),
        {
            {tr("Cancel"), Role::cancel, clear},
            {tr("Quit Anyway"), Role::destructive, std::move(quit)},
        },
        clear,
    };
}

// The only button keeps the app running, so `stay` is both its action and `dismiss`: closing the
// alert in another way also means not quitting.
PendingAlert quitAfterCheck(std::function<void()> stay)
{
    using Role = PendingAlert::Button::Role;
    // The product name appears twice in the message, and a single arg() fills both, because it
    // replaces every occurrence of the lowest-numbered placeholder.
    return {
        QStringLiteral("quitAfterCheck"),
        tr("Quitting once your changes are saved"),
        tr("%1 is checking the library and mending what it found, which holds your changes back "
           "for a moment. They are saved as soon as it is done, and %1 quits then.")
            .arg(Identity::productName()),
        {{tr("Don't Quit"), Role::cancel, stay}},
        stay,
    };
}

PendingAlert quitWithUnsavableChanges(const std::optional<OpenDocument> &changed,
    std::function<void()> quit, std::function<void()> clear)
{
    using Role = PendingAlert::Button::Role;
    // The first half of the sentence depends on whether the open document is among the losses. It
    // is completed here, before the common ending is joined on, and the later arg() applies to
    // that ending alone, so a document number containing "%1" is left as it is.
    const QString what = changed
        ? QStringLiteral("%1 can't save the changes to %2, nor any other change made since the "
                         "disk failed")
              .arg(Identity::productName(), documentName(*changed))
        : tr("%1 can't save the changes made since the disk failed").arg(Identity::productName());
    return {
        QStringLiteral("quitWithUnsavableChanges"),
        tr("Quit without saving your latest changes?"),
        what
            + tr(": the disk lost part of the library. They are lost when you quit. Open %1 again "
                 "afterwards: the library is checked as it opens, and changes are saved again.")
                  .arg(Identity::productName()),
        {
            {tr("Cancel"), Role::cancel, clear},
            {tr("Quit"), Role::destructive, std::move(quit)},
        },
        clear,
    };
}

// The two counts are worded independently: 3 documents and 4 payments give "Mark 3 invoices as
// unpaid?" above "The 4 recorded payments are removed."
PendingAlert markUnpaid(std::optional<int> documents, std::optional<int> payments,
    std::function<void()> confirm, std::function<void()> clear)
{
    using Role = PendingAlert::Button::Role;
    return {
        QStringLiteral("pendingUnpaid"),
        unpaidTitle(documents),
        unpaidMessage(payments),
        {
            {tr("Mark as Unpaid"), Role::destructive, std::move(confirm)},
            {tr("Cancel"), Role::cancel, clear},
        },
        clear,
    };
}

PendingAlert exportFailure(const QString &text, std::function<void()> clear)
{
    return notice(
        QStringLiteral("exportFailure"), tr("Couldn't make the PDF"), text, std::move(clear));
}

// The caller words the title; the message is fixed and reads the same for one template or several.
PendingAlert deleteRecurring(
    const QString &title, std::function<void()> confirm, std::function<void()> clear)
{
    using Role = PendingAlert::Button::Role;
    return {
        QStringLiteral("pendingRecurringDeletion"),
        title,
        tr("No more invoices are made from it. The invoices it already made are kept."),
        {
            {tr("Delete"), Role::destructive, std::move(confirm)},
            {tr("Cancel"), Role::cancel, clear},
        },
        clear,
    };
}

PendingAlert recurringFailure(const QString &text, std::function<void()> clear)
{
    return notice(QStringLiteral("recurringFailure"),
        tr("Recurring invoices couldn't make their invoices"), text, std::move(clear));
}

PendingAlert remoteNotice(const QString &title, const QString &text, std::function<void()> clear)
{
    return notice(QStringLiteral("remoteNotice"), title, text, std::move(clear));
}

PendingAlert saveFailure(const QString &text, std::function<void()> clear)
{
    return notice(QStringLiteral("saveFailure"), tr("Couldn't save"), text, std::move(clear));
}

// Uses the same id as saveFailure(), so by id the two count as one pending value even though their
// wording differs.
PendingAlert damagedSave(std::function<void()> clear)
{
    return notice(QStringLiteral("saveFailure"), tr("The Library Is Damaged"),
        tr("%1 didn't save your changes into it; they stay in the window. Restore a backup in "
           "Settings › Backups.")
            .arg(Identity::productName()),
        std::move(clear));
}

} // namespace DocumentAlerts
