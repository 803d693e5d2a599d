#pragma once

#include "core/values/Money.h"

#include <QByteArray>
#include <QString>

#include <cstdint>
#include <optional>

class Business;
class Document;

// The payment code printed on invoices and reminder letters: the EPC text of a
// SEPA credit transfer for euro invoices, a UPI payment link for rupee
// invoices, and the QR image of either. Any failed condition gives no code.
//
// Payee names and references are free text, so line breaks and other control
// characters in them become spaces: in the line-based EPC text they would
// otherwise move the following fields.
namespace PaymentQR {

// The bank and payment details of the business that is paid.
struct Payee
{
    QString accountHolder;
    QString name;
    QString iban;
    QString bic;
    QString upiID;

    bool operator==(const Payee &) const = default;
};

// The code for an invoice in `currencyCode` ("EUR" or "INR" exactly; any other
// currency has none) over `amountMinorUnits`, with the document number as
// reference. The payee is the account holder when set, else the business name.
[[nodiscard]] std::optional<QString> invoicePayload(const QString &currencyCode,
    const QString &documentNumber, const Payee &payee, int64_t amountMinorUnits);

// The code of a stored document: only invoices have one (a stored kind that
// is none of the known kinds counts as an invoice). Without an amount, the
// document's total is asked for.
[[nodiscard]] std::optional<QString> payload(const Document &document, const Business &business,
    std::optional<int64_t> amountMinorUnits = std::nullopt);

// Eleven lines of EPC version 002; needs a euro amount from 0.01 to
// 999 999 999.99, a valid IBAN and a payee name. An invalid BIC is left out.
[[nodiscard]] std::optional<QString> epcPayload(const QString &name, const QString &iban,
    const QString &bic, const Money &amount, const QString &reference);

// "upi://pay?pa=…&pn=…&am=…&cu=INR&tn=…" with percent-encoded values; needs
// a rupee amount of at least one paisa and a valid UPI id.
[[nodiscard]] std::optional<QString> upiPayload(
    const QString &upiID, const QString &name, const Money &amount, const QString &note);

// A QR code (error correction M) of the text's UTF-8 bytes, black on white
// with a quiet zone of four modules, each module `scale` pixels wide, as PNG.
[[nodiscard]] std::optional<QByteArray> png(const QString &text, double scale);

} // namespace PaymentQR
