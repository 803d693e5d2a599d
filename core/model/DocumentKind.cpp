/*
 * Maps stored numbers to document kinds, and kinds to translated singular and plural titles,
 * without keeping any state.
 */
#include "core/model/DocumentKind.h"

#include <QCoreApplication>

std::optional<DocumentKind> documentKindFromRawValue(int rawValue)
{
    for (DocumentKind value : allDocumentKinds) {
        // The leading :: is needed because the parameter rawValue hides the function of the same
        // name.
        if (rawValue == ::rawValue(value))
            return value;
    }
    // An unknown number gives no kind, so the fallback is left to the caller.
    return std::nullopt;
}

QString title(DocumentKind value)
{
    switch (value) {
    case DocumentKind::invoice:
        return QCoreApplication::translate("DocumentKind", "Invoice");
    case DocumentKind::quote:
        return QCoreApplication::translate("DocumentKind", "Quote");
    case DocumentKind::creditNote:
        return QCoreApplication::translate("DocumentKind", "Credit Note");
    case DocumentKind::recurring:
        return QCoreApplication::translate("DocumentKind", "Recurring Invoice");
    }
    // Reached only by a value outside the four cases, which gets a null string.
    return {};
}

QString pluralTitle(DocumentKind value)
{
    switch (value) {
    // Credit notes share the invoices' plural, so creditNote gives "Invoices" here but "Credit
    // Note" in title().
    case DocumentKind::invoice:
    case DocumentKind::creditNote:
        return QCoreApplication::translate("DocumentKind", "Invoices");
    case DocumentKind::quote:
        return QCoreApplication::translate("DocumentKind", "Quotes");
    case DocumentKind::recurring:
        return QCoreApplication::translate("DocumentKind", "Recurring Invoices");
    }
    return {};
}
