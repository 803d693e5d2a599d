/*
 * Derives what the settings panes show from a business's current values, and tells whether a
 * change notice concerns a given record. The functions keep no state, so a caller has to ask again
 * after the record changes.
 */
#include "ui/models/settings/BusinessForm.h"

#include "core/documents/LateFees.h"
#include "core/model/Business.h"
#include "core/print/PostalAddress.h"
#include "core/store/Context.h"

#include <QCoreApplication>

namespace BusinessForm {

bool showsStateRow(const Business &business)
{
    // A leftover state keeps the row visible after a switch to a country without states, until the
    // text is cleared.
    return PostalAddress::usesState(business.countryCode()) || !business.state().isEmpty();
}

QString taxIDLabel(const Business &business)
{
    return business.taxLabelText() + QStringLiteral(" ID");
}

QString accountHolderPrompt(const Business &business)
{
    const QString name = business.name();
    return name.isEmpty() ? QCoreApplication::translate("BusinessForm", "Name on the account")
                          : name;
}

QString lateFeeHint(const Business &business)
{
    QString hint = QCoreApplication::translate("BusinessForm",
        "A reminder asks to be paid within these days. Late fees go on the reminder, never on "
        "the invoice, and you can change them before sending.");
    // Only a fixed fee is an amount of money, so only then is the currency code filled in for %1.
    if (LateFees::kind(business) == LateFeeKind::fixed)
        hint += QCoreApplication::translate("BusinessForm",
            " A fixed fee is suggested for invoices in %1.")
                    .arg(business.currencyCode());
    return hint;
}

bool touches(const ObjectChanges &changes, const Record *record)
{
    // The lists hold non-const pointers; only identity is compared.
    Record *const key = const_cast<Record *>(record);
    // An insertion counts as well. The pointer is never followed, so a deleted record can be asked
    // about too.
    return changes.updated.contains(key) || changes.refreshed.contains(key)
        || changes.deleted.contains(key) || changes.inserted.contains(key);
}

} // namespace BusinessForm
