/*
 * Builds the delete question from the model's pending list and ties its buttons back to that
 * model. Nothing is changed while the alert is built: the destructive button calls
 * `confirmDelete`, and `dismiss` empties the list. An empty list or a null model gives no alert.
 */
#include "ui/models/catalog/CatalogDeleteConfirmation.h"

#include "ui/models/catalog/CatalogModel.h"

#include "core/values/PlainText.h"

#include <QCoreApplication>
#include <QPointer>

namespace {

QString tr(const char *text)
{
    return QCoreApplication::translate("CatalogDeleteConfirmation", text);
}

} // namespace

std::optional<PendingAlert> CatalogDeleteConfirmation::alert(CatalogModel *model)
{
    if (!model || model->pendingDeletion().isEmpty())
        return std::nullopt;
    const QList<CatalogItem *> &pending = model->pendingDeletion();
    const qsizetype count = pending.size();
    const bool one = count == 1;

    PendingAlert alert;
    QStringList ids;
    for (const CatalogItem *item : pending)
        ids.append(item->uuid().toString(QUuid::WithoutBraces));
    // Made from the uuids in list order, so a different pending list gives a different id, while
    // asking again about the same list gives the same one.
    alert.id = QStringLiteral("catalog-delete:") + ids.join(u',');
    alert.title = one ? tr("Delete “%1”?").arg(PlainText::isolated(pending.first()->displayName()))
                      : tr("Delete %1 items?").arg(count);
    alert.message = one
        ? tr("Invoices and quotes that use it keep their lines. This can't be undone.")
        : tr("Invoices and quotes that use them keep their lines. This can't be "
             "undone.");
    // The callbacks are kept in the alert and may run after the model is gone; the guarded pointer
    // makes them do nothing then.
    const QPointer<CatalogModel> target = model;
    alert.buttons = {
        {one ? tr("Delete") : tr("Delete %1 Items").arg(count),
            PendingAlert::Button::Role::destructive,
            [target] {
                if (target)
                    target->confirmDelete();
            }},
        {tr("Cancel"), PendingAlert::Button::Role::cancel, {}},
    };
    // Cancel has no action of its own and relies on this. After a confirmed delete the list is
    // already empty, and setting it empty again does nothing.
    alert.dismiss = [target] {
        if (target)
            target->setPendingDeletion({});
    };
    return alert;
}
