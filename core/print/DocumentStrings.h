#pragma once

#include "core/model/DeliveryKind.h"
#include "core/model/DocumentKind.h"
#include "core/model/ReminderLevel.h"
#include "core/values/DocumentLanguage.h"

#include <QHash>
#include <QString>
#include <QStringView>

#include <array>
#include <cstdint>
#include <optional>

// Every word a printed document or reminder letter shows besides the user's own data, in one
// document language. The table is built into the program; sentences carry named tokens in
// braces ("{total}") that format() fills.
class DocumentStrings
{
public:
    enum class Key : uint8_t {
        invoice,
        quote,
        creditNote,
        number,
        date,
        dueDate,
        validUntil,
        clientNumber,
        deliveryDate,
        serviceDate,
        deliveryPeriod,
        servicePeriod,
        taxNumber,
        description,
        quantity,
        unitPrice,
        amount,
        subtotal,
        discount,
        net,
        total,
        taxOn,
        payment,
        payBy,
        payOnReceipt,
        accountHolder,
        bank,
        accountNumber,
        bankCode,
        scanToPay,
        creditNoteFor,
        page,
        paid,
        amountDue,
        lateFee,
        invoiceTotal,
        invoiceNumber,
        invoiceDate,
        reminder1,
        reminder2,
        reminder3,
        reminderText1,
        reminderText2,
        reminderText3,
    };
    static constexpr int keyCount = int(Key::reminderText3) + 1;

    explicit DocumentStrings(DocumentLanguage language)
        : m_language(language)
    { }

    // Every key, in declaration order.
    [[nodiscard]] static const std::array<Key, keyCount> &allKeys();
    // The key's case name ("creditNote").
    [[nodiscard]] static QString rawValue(Key key);
    // The key whose case name is exactly `rawValue`, or nothing.
    [[nodiscard]] static std::optional<Key> keyFromRawValue(QStringView rawValue);

    [[nodiscard]] DocumentLanguage language() const { return m_language; }

    // The key's text in this language (English, then the case name, where a text is missing).
    [[nodiscard]] QString operator[](Key key) const;

    // The key's text with each "{name}" whose name `values` holds replaced by its value, in one
    // pass: inserted values are never scanned again, so a client named "{date}" prints as
    // typed. Tokens without a value stay as they are.
    [[nodiscard]] QString format(Key key, const QHash<QString, QString> &values) const;

    // The document title: quotes and credit notes have their own; invoices and recurring
    // templates print as an invoice.
    [[nodiscard]] QString title(DocumentKind kind) const;

    // The reminder letter's title and opening-text key.
    [[nodiscard]] QString title(ReminderLevel level) const;
    [[nodiscard]] static Key reminderText(ReminderLevel level);

    // The label of the delivery or service date; empty for none.
    [[nodiscard]] QString deliveryLabel(DeliveryKind kind) const;

    // The printed tax name for a business's stored `taxLabelRaw` (unknown values print as
    // VAT); `customName` is the business's own printed tax name, used for the custom label.
    [[nodiscard]] QString taxLabel(int taxLabelRaw, const QString &customName) const;
    // The label of the business's tax identification number, by the same stored label.
    [[nodiscard]] QString taxIDLabel(int taxLabelRaw, const QString &customName) const;

    bool operator==(const DocumentStrings &) const = default;

private:
    DocumentLanguage m_language;
};
