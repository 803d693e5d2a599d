#pragma once

#include "core/store/Record.h"
#include "core/values/DocumentLanguage.h"
#include "core/values/TaxLabel.h"

#include <QByteArray>
#include <QDateTime>
#include <QLocale>
#include <QSet>
#include <QString>
#include <QUuid>

#include <optional>

class Context;

// The user's own business: address, bank details, tax settings, number and file-name
// patterns, template settings and reminder fees. A store holds one; should several exist
// (two computers syncing a fresh store), the earliest-created one is the business.
class Business : public Record
{
public:
    static constexpr auto entityName = "Business";
    static constexpr auto className = "QMBusiness";

    // The patterns a new business starts with (the model's defaults).
    [[nodiscard]] static QString defaultInvoiceFormat();
    [[nodiscard]] static QString defaultQuoteFormat();
    [[nodiscard]] static QString defaultCreditNoteFormat();
    [[nodiscard]] static QString defaultClientFormat();
    [[nodiscard]] static QString defaultFileNameFormat();

    // The earliest-created business of the context; without one, a new record (inserted,
    // not saved) with country, currency, document language and tax label taken from
    // `locale`. Throws StoreError when the fetch fails, so that a failing store never
    // leads to a second business.
    [[nodiscard]] static Business *current(Context *context, const QLocale &locale);
    // `held` while it is a live record of `context`; once the duplicate clean-up after a sync
    // merged it into another computer's business, the one left (the earliest-created), for
    // screens made over `held` to go on with. `held` when there is none or the store can't be
    // read: never a new record, never a throw.
    [[nodiscard]] static Business *following(Business *held, Context *context);

    // `languageCode` as a document language; unknown codes read as English.
    [[nodiscard]] DocumentLanguage language() const;
    void setLanguage(DocumentLanguage language);
    // `taxLabelRaw` as a label; values outside the enumeration read as VAT.
    [[nodiscard]] TaxLabel taxLabel() const;
    void setTaxLabel(TaxLabel label);
    // The tax name printed on documents: the trimmed custom label ("Tax" when blank) for
    // a custom label, else the label's title.
    [[nodiscard]] QString taxLabelText() const;
    // The ids of the built-in units hidden from pickers, stored in `hiddenUnits`.
    [[nodiscard]] QSet<QString> hiddenUnitIDs() const;
    void setHiddenUnitIDs(const QSet<QString> &ids);

    [[nodiscard]] QUuid uuid() const;
    [[nodiscard]] std::optional<QDateTime> createdAt() const;
    [[nodiscard]] QString name() const;
    [[nodiscard]] QString email() const;
    [[nodiscard]] QString phone() const;
    [[nodiscard]] QString website() const;
    [[nodiscard]] QString addressLine() const;
    [[nodiscard]] QString postalCode() const;
    [[nodiscard]] QString city() const;
    [[nodiscard]] QString state() const;
    [[nodiscard]] QString countryCode() const;
    [[nodiscard]] QString vatID() const;
    [[nodiscard]] QString taxID() const;
    [[nodiscard]] QByteArray logoData() const;
    [[nodiscard]] QString accountHolder() const;
    [[nodiscard]] QString bankName() const;
    [[nodiscard]] QString iban() const;
    [[nodiscard]] QString bic() const;
    [[nodiscard]] QString accountNumber() const;
    [[nodiscard]] QString bankCode() const;
    [[nodiscard]] QString upiID() const;
    [[nodiscard]] QString currencyCode() const;
    [[nodiscard]] QString languageCode() const;
    [[nodiscard]] qint16 paymentTermsDays() const;
    [[nodiscard]] qint16 taxLabelRaw() const;
    [[nodiscard]] QString customTaxLabel() const;
    [[nodiscard]] bool taxExempt() const;
    [[nodiscard]] QString taxExemptNote() const;
    [[nodiscard]] QString invoiceNumberFormat() const;
    [[nodiscard]] QString quoteNumberFormat() const;
    [[nodiscard]] QString creditNoteNumberFormat() const;
    [[nodiscard]] QString clientNumberFormat() const;
    [[nodiscard]] QString fileNameFormat() const;
    [[nodiscard]] QString hiddenUnits() const;
    [[nodiscard]] QString invoiceIntroText() const;
    [[nodiscard]] QString invoiceOutroText() const;
    [[nodiscard]] QString quoteIntroText() const;
    [[nodiscard]] QString quoteOutroText() const;
    [[nodiscard]] QString templateID() const;
    [[nodiscard]] QString accentColorHex() const;
    [[nodiscard]] QString templateFont() const;
    [[nodiscard]] QString logoPosition() const;
    [[nodiscard]] QString logoSize() const;
    [[nodiscard]] QString paperSize() const;
    [[nodiscard]] bool showClientNumber() const;
    [[nodiscard]] bool showSellerContact() const;
    [[nodiscard]] bool showPaymentQRCode() const;
    [[nodiscard]] QString footerNote() const;
    [[nodiscard]] qint64 hourlyRateMinorUnits() const;
    [[nodiscard]] qint16 timeRoundingMinutes() const;
    [[nodiscard]] qint16 reminderPaymentDays() const;
    [[nodiscard]] qint16 lateFeeKindRaw() const;
    [[nodiscard]] qint64 lateFeeMinorUnits() const;
    [[nodiscard]] qint32 lateFeeBasisPoints() const;
    [[nodiscard]] qint16 lateFeeFromLevel() const;

    void setUuid(const QUuid &uuid);
    void setCreatedAt(const std::optional<QDateTime> &createdAt);
    void setName(const QString &name);
    void setEmail(const QString &email);
    void setPhone(const QString &phone);
    void setWebsite(const QString &website);
    void setAddressLine(const QString &addressLine);
    void setPostalCode(const QString &postalCode);
    void setCity(const QString &city);
    void setState(const QString &state);
    void setCountryCode(const QString &countryCode);
    void setVatID(const QString &vatID);
    void setTaxID(const QString &taxID);
    void setLogoData(const QByteArray &logoData);
    void setAccountHolder(const QString &accountHolder);
    void setBankName(const QString &bankName);
    void setIban(const QString &iban);
    void setBic(const QString &bic);
    void setAccountNumber(const QString &accountNumber);
    void setBankCode(const QString &bankCode);
    void setUpiID(const QString &upiID);
    void setCurrencyCode(const QString &currencyCode);
    void setLanguageCode(const QString &languageCode);
    void setPaymentTermsDays(qint16 paymentTermsDays);
    void setTaxLabelRaw(qint16 taxLabelRaw);
    void setCustomTaxLabel(const QString &customTaxLabel);
    void setTaxExempt(bool taxExempt);
    void setTaxExemptNote(const QString &taxExemptNote);
    void setInvoiceNumberFormat(const QString &invoiceNumberFormat);
    void setQuoteNumberFormat(const QString &quoteNumberFormat);
    void setCreditNoteNumberFormat(const QString &creditNoteNumberFormat);
    void setClientNumberFormat(const QString &clientNumberFormat);
    void setFileNameFormat(const QString &fileNameFormat);
    void setHiddenUnits(const QString &hiddenUnits);
    void setInvoiceIntroText(const QString &invoiceIntroText);
    void setInvoiceOutroText(const QString &invoiceOutroText);
    void setQuoteIntroText(const QString &quoteIntroText);
    void setQuoteOutroText(const QString &quoteOutroText);
    void setTemplateID(const QString &templateID);
    void setAccentColorHex(const QString &accentColorHex);
    void setTemplateFont(const QString &templateFont);
    void setLogoPosition(const QString &logoPosition);
    void setLogoSize(const QString &logoSize);
    void setPaperSize(const QString &paperSize);
    void setShowClientNumber(bool showClientNumber);
    void setShowSellerContact(bool showSellerContact);
    void setShowPaymentQRCode(bool showPaymentQRCode);
    void setFooterNote(const QString &footerNote);
    void setHourlyRateMinorUnits(qint64 hourlyRateMinorUnits);
    void setTimeRoundingMinutes(qint16 timeRoundingMinutes);
    void setReminderPaymentDays(qint16 reminderPaymentDays);
    void setLateFeeKindRaw(qint16 lateFeeKindRaw);
    void setLateFeeMinorUnits(qint64 lateFeeMinorUnits);
    void setLateFeeBasisPoints(qint32 lateFeeBasisPoints);
    void setLateFeeFromLevel(qint16 lateFeeFromLevel);
};
