/*
 * Connects each numbered kind with its stored name, its title, its pattern on the business and its
 * ready-made patterns. Numbering uses format and allowsClient to parse a kind's pattern, and the
 * raw value to begin its sequence keys. setFormat parses a text under the same rule before storing
 * it.
 */
#include "core/documents/NumberedKind.h"

#include "core/documents/NumberFormat.h"
#include "core/model/Business.h"

#include <QCoreApplication>

// These texts are stored inside sequence keys such as "quote|y2025". Changing one would detach the
// kind from its existing counters.
QString rawValue(NumberedKind kind)
{
    switch (kind) {
    case NumberedKind::invoice:
        return QStringLiteral("invoice");
    case NumberedKind::quote:
        return QStringLiteral("quote");
    case NumberedKind::creditNote:
        return QStringLiteral("creditNote");
    case NumberedKind::client:
        return QStringLiteral("client");
    }
    return {};
}

// Goes through allNumberedKinds so that the spellings stay in one place; a new kind must be added
// to that array to be found. Case counts: "Invoice" gives no value.
std::optional<NumberedKind> numberedKindFromRawValue(QStringView rawValue)
{
    for (NumberedKind kind : allNumberedKinds) {
        // The parameter hides the function of the same name, hence the leading `::`.
        if (rawValue == ::rawValue(kind))
            return kind;
    }
    return std::nullopt;
}

QString title(NumberedKind kind)
{
    switch (kind) {
    case NumberedKind::invoice:
        return QCoreApplication::translate("NumberedKind", "Invoices");
    case NumberedKind::quote:
        return QCoreApplication::translate("NumberedKind", "Quotes");
    case NumberedKind::creditNote:
        return QCoreApplication::translate("NumberedKind", "Credit notes");
    case NumberedKind::client:
        return QCoreApplication::translate("NumberedKind", "Clients");
    }
    return {};
}

NumberedKind numbered(DocumentKind kind)
{
    switch (kind) {
    case DocumentKind::quote:
        return NumberedKind::quote;
    case DocumentKind::creditNote:
        return NumberedKind::creditNote;
    case DocumentKind::invoice:
    case DocumentKind::recurring:
        return NumberedKind::invoice;
    }
    // Only a value outside the enum gets here.
    return NumberedKind::invoice;
}

bool allowsClient(NumberedKind kind)
{
    return kind != NumberedKind::client;
}

QString format(NumberedKind kind, const Business &business)
{
    switch (kind) {
    case NumberedKind::invoice:
        return business.invoiceNumberFormat();
    case NumberedKind::quote:
        return business.quoteNumberFormat();
    case NumberedKind::creditNote:
        return business.creditNoteNumberFormat();
    case NumberedKind::client:
        return business.clientNumberFormat();
    }
    return {};
}

std::optional<NumberFormatError> setFormat(
    NumberedKind kind, const QString &text, Business &business)
{
    try {
        // The parsed format is dropped; what matters is whether the constructor throws.
        // "{client}-{###,c}" passes for an invoice and is refused for a client.
        const NumberFormat parsed(text, allowsClient(kind));
    } catch (const NumberFormatError &error) {
        return error;
    }
    switch (kind) {
    case NumberedKind::invoice:
        business.setInvoiceNumberFormat(text);
        break;
    case NumberedKind::quote:
        business.setQuoteNumberFormat(text);
        break;
    case NumberedKind::creditNote:
        business.setCreditNoteNumberFormat(text);
        break;
    case NumberedKind::client:
        business.setClientNumberFormat(text);
        break;
    }
    return std::nullopt;
}

// Each pattern has to parse for its kind, or choosing it would fail in setFormat. That is why
// clients return early with their own list: the shared one ends with a per-client pattern.
QList<NumberPreset> presets(NumberedKind kind)
{
    QString prefix;
    switch (kind) {
    case NumberedKind::invoice:
        prefix = QStringLiteral("INV");
        break;
    case NumberedKind::quote:
        prefix = QStringLiteral("Q");
        break;
    case NumberedKind::creditNote:
        prefix = QStringLiteral("CN");
        break;
    case NumberedKind::client:
        return {
            {QCoreApplication::translate("NumberedKind", "Counter"), QStringLiteral("C-{####}")},
            {QCoreApplication::translate("NumberedKind", "Year and counter"),
                QStringLiteral("C-{yyyy}-{###}")},
        };
    }
    // The month and client patterns carry no prefix, so an invoice and a credit note can render
    // the same text from their separate counters. Both draw on one number space, so Numbering's
    // search moves on to the next free number.
    return {
        {QCoreApplication::translate("NumberedKind", "Year, restarts every year"),
            prefix + QStringLiteral("-{yyyy}-{###,y}")},
        {QCoreApplication::translate("NumberedKind", "Year and month, restarts every month"),
            QStringLiteral("{yyyy}-{mm}-{##,m}")},
        {QCoreApplication::translate("NumberedKind", "Counter that never restarts"),
            prefix + QStringLiteral("-{####}")},
        {QCoreApplication::translate("NumberedKind", "Client number, counts per client"),
            QStringLiteral("{client}-{###,c}")},
    };
}
