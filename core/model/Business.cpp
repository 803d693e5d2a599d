/*
 * Reads and writes the stored fields of the user's business record by numeric position, and builds
 * typed values, locale defaults and record lookup on top of them. The plain accessors pass through
 * attributeValue and setAttributeValue, with the position taken from an enum, so that enum's order
 * ties the whole class to the model. Typed methods such as language() and taxLabel() go through
 * the raw accessors and replace an unknown stored value with a fallback when reading. current()
 * finds or inserts the business, while following() swaps a stale pointer for the surviving record
 * without inserting or throwing.
 */
#include "core/model/Business.h"

#include "core/model/RecordValues.h"
#include "core/store/Context.h"
#include "core/store/StoreError.h"
#include "core/values/Countries.h"
#include "core/values/Currencies.h"
#include "core/values/TaxPresets.h"
#include "core/values/TextTrim.h"
#include "core/values/UnitLibrary.h"

namespace {

// Positions in the entity's attribute list of the current model.
enum class BusinessAttribute : int {
    // The numbers are implicit: uuid is 0, createdAt 1, and so on to lateFeeFromLevel at 54. An
    // entry inserted, removed or moved here shifts those after it, and their accessors would then
    // read and write a neighbour's value with no compile error. Change this list only together
    // with the model's attribute list.
    uuid,
    createdAt,
    name,
    email,
    phone,
    website,
    addressLine,
    postalCode,
    city,
    state,
    countryCode,
    vatID,
    taxID,
    logoData,
    accountHolder,
    bankName,
    iban,
    bic,
    accountNumber,
    bankCode,
    upiID,
    currencyCode,
    languageCode,
    paymentTermsDays,
    taxLabelRaw,
    customTaxLabel,
    taxExempt,
    taxExemptNote,
    invoiceNumberFormat,
    quoteNumberFormat,
    creditNoteNumberFormat,
    clientNumberFormat,
    fileNameFormat,
    hiddenUnits,
    invoiceIntroText,
    invoiceOutroText,
    quoteIntroText,
    quoteOutroText,
    templateID,
    accentColorHex,
    templateFont,
    logoPosition,
    logoSize,
    paperSize,
    showClientNumber,
    showSellerContact,
    showPaymentQRCode,
    footerNote,
    hourlyRateMinorUnits,
    timeRoundingMinutes,
    reminderPaymentDays,
    lateFeeKindRaw,
    lateFeeMinorUnits,
    lateFeeBasisPoints,
    lateFeeFromLevel,
};

// A scoped enum does not convert to int by itself, so positions pass through here. Taking only
// BusinessAttribute keeps another entity's position from being used on a business by mistake.
constexpr int at(BusinessAttribute attribute)
{
    return static_cast<int>(attribute);
}

} // namespace

// A value that does not convert to a UUID reads as the null QUuid, so callers have to test
// isNull() rather than expect an error.
QUuid Business::uuid() const
{
    return attributeValue(at(BusinessAttribute::uuid)).toUuid();
}

// Optional, so a record without a creation date can be told apart from a dated one. This is the
// attribute that current() and following() sort by when several businesses exist.
std::optional<QDateTime> Business::createdAt() const
{
    return RecordValues::date(attributeValue(at(BusinessAttribute::createdAt)));
}

// As with the other text getters, a missing value and an empty one both come back as an empty
// string. The text is returned as stored, with no trimming.
QString Business::name() const
{
    return attributeValue(at(BusinessAttribute::name)).toString();
}

QString Business::email() const
{
    return attributeValue(at(BusinessAttribute::email)).toString();
}

QString Business::phone() const
{
    return attributeValue(at(BusinessAttribute::phone)).toString();
}

QString Business::website() const
{
    return attributeValue(at(BusinessAttribute::website)).toString();
}

QString Business::addressLine() const
{
    return attributeValue(at(BusinessAttribute::addressLine)).toString();
}

QString Business::postalCode() const
{
    return attributeValue(at(BusinessAttribute::postalCode)).toString();
}

QString Business::city() const
{
    return attributeValue(at(BusinessAttribute::city)).toString();
}

QString Business::state() const
{
    return attributeValue(at(BusinessAttribute::state)).toString();
}

// Can be empty: current() stores no country when the locale names no territory or one that
// Countries does not know.
QString Business::countryCode() const
{
    return attributeValue(at(BusinessAttribute::countryCode)).toString();
}

QString Business::vatID() const
{
    return attributeValue(at(BusinessAttribute::vatID)).toString();
}

QString Business::taxID() const
{
    return attributeValue(at(BusinessAttribute::taxID)).toString();
}

// The bytes come back undecoded; an empty array is what a business without a logo gives.
QByteArray Business::logoData() const
{
    return attributeValue(at(BusinessAttribute::logoData)).toByteArray();
}

QString Business::accountHolder() const
{
    return attributeValue(at(BusinessAttribute::accountHolder)).toString();
}

QString Business::bankName() const
{
    return attributeValue(at(BusinessAttribute::bankName)).toString();
}

QString Business::iban() const
{
    return attributeValue(at(BusinessAttribute::iban)).toString();
}

QString Business::bic() const
{
    return attributeValue(at(BusinessAttribute::bic)).toString();
}

QString Business::accountNumber() const
{
    return attributeValue(at(BusinessAttribute::accountNumber)).toString();
}

QString Business::bankCode() const
{
    return attributeValue(at(BusinessAttribute::bankCode)).toString();
}

QString Business::upiID() const
{
    return attributeValue(at(BusinessAttribute::upiID)).toString();
}

// Also the currency of catalog items that hold no code of their own, through
// CatalogItem::effectiveCurrencyCode().
QString Business::currencyCode() const
{
    return attributeValue(at(BusinessAttribute::currencyCode)).toString();
}

// The code exactly as stored, even one that is no document language. Use language() where a usable
// value is needed.
QString Business::languageCode() const
{
    return attributeValue(at(BusinessAttribute::languageCode)).toString();
}

// The variant is read as an int and then narrowed to 16 bits without a range check. A stored 30
// stays 30, but 40000 would come out as -25536. The other qint16 getters narrow in the same way.
qint16 Business::paymentTermsDays() const
{
    return qint16(attributeValue(at(BusinessAttribute::paymentTermsDays)).toInt());
}

// The bare number, which may lie outside the TaxLabel enumeration; taxLabel() maps it to a label
// that can be used.
qint16 Business::taxLabelRaw() const
{
    return qint16(attributeValue(at(BusinessAttribute::taxLabelRaw)).toInt());
}

QString Business::customTaxLabel() const
{
    return attributeValue(at(BusinessAttribute::customTaxLabel)).toString();
}

// A missing value reads as false, as it does for the other flags, so an absent attribute can't be
// told from one that was switched off.
bool Business::taxExempt() const
{
    return attributeValue(at(BusinessAttribute::taxExempt)).toBool();
}

QString Business::taxExemptNote() const
{
    return attributeValue(at(BusinessAttribute::taxExemptNote)).toString();
}

QString Business::invoiceNumberFormat() const
{
    return attributeValue(at(BusinessAttribute::invoiceNumberFormat)).toString();
}

QString Business::quoteNumberFormat() const
{
    return attributeValue(at(BusinessAttribute::quoteNumberFormat)).toString();
}

QString Business::creditNoteNumberFormat() const
{
    return attributeValue(at(BusinessAttribute::creditNoteNumberFormat)).toString();
}

QString Business::clientNumberFormat() const
{
    return attributeValue(at(BusinessAttribute::clientNumberFormat)).toString();
}

QString Business::fileNameFormat() const
{
    return attributeValue(at(BusinessAttribute::fileNameFormat)).toString();
}

// The stored form of the unit ids, which UnitLibrary packs and unpacks. Read it through
// hiddenUnitIDs() instead of splitting it by hand.
QString Business::hiddenUnits() const
{
    return attributeValue(at(BusinessAttribute::hiddenUnits)).toString();
}

QString Business::invoiceIntroText() const
{
    return attributeValue(at(BusinessAttribute::invoiceIntroText)).toString();
}

QString Business::invoiceOutroText() const
{
    return attributeValue(at(BusinessAttribute::invoiceOutroText)).toString();
}

QString Business::quoteIntroText() const
{
    return attributeValue(at(BusinessAttribute::quoteIntroText)).toString();
}

QString Business::quoteOutroText() const
{
    return attributeValue(at(BusinessAttribute::quoteOutroText)).toString();
}

QString Business::templateID() const
{
    return attributeValue(at(BusinessAttribute::templateID)).toString();
}

QString Business::accentColorHex() const
{
    return attributeValue(at(BusinessAttribute::accentColorHex)).toString();
}

QString Business::templateFont() const
{
    return attributeValue(at(BusinessAttribute::templateFont)).toString();
}

QString Business::logoPosition() const
{
    return attributeValue(at(BusinessAttribute::logoPosition)).toString();
}

QString Business::logoSize() const
{
    return attributeValue(at(BusinessAttribute::logoSize)).toString();
}

QString Business::paperSize() const
{
    return attributeValue(at(BusinessAttribute::paperSize)).toString();
}

bool Business::showClientNumber() const
{
    return attributeValue(at(BusinessAttribute::showClientNumber)).toBool();
}

bool Business::showSellerContact() const
{
    return attributeValue(at(BusinessAttribute::showSellerContact)).toBool();
}

bool Business::showPaymentQRCode() const
{
    return attributeValue(at(BusinessAttribute::showPaymentQRCode)).toBool();
}

QString Business::footerNote() const
{
    return attributeValue(at(BusinessAttribute::footerNote)).toString();
}

// Read as 64 bits because minor units grow quickly: an int ends at 2147483647, which is
// 21474836.47 in a currency with two decimals.
qint64 Business::hourlyRateMinorUnits() const
{
    return qint64(attributeValue(at(BusinessAttribute::hourlyRateMinorUnits)).toLongLong());
}

qint16 Business::timeRoundingMinutes() const
{
    return qint16(attributeValue(at(BusinessAttribute::timeRoundingMinutes)).toInt());
}

qint16 Business::reminderPaymentDays() const
{
    return qint16(attributeValue(at(BusinessAttribute::reminderPaymentDays)).toInt());
}

qint16 Business::lateFeeKindRaw() const
{
    return qint16(attributeValue(at(BusinessAttribute::lateFeeKindRaw)).toInt());
}

qint64 Business::lateFeeMinorUnits() const
{
    return qint64(attributeValue(at(BusinessAttribute::lateFeeMinorUnits)).toLongLong());
}

// A hundredth of a percent is one basis point, so 250 stands for 2.5 percent. Keeping the rate as
// an integer avoids rounding in storage.
qint32 Business::lateFeeBasisPoints() const
{
    return qint32(attributeValue(at(BusinessAttribute::lateFeeBasisPoints)).toInt());
}

qint16 Business::lateFeeFromLevel() const
{
    return qint16(attributeValue(at(BusinessAttribute::lateFeeFromLevel)).toInt());
}

void Business::setUuid(const QUuid &uuid)
{
    setAttributeValue(at(BusinessAttribute::uuid), RecordValues::fromUuid(uuid));
}

// Changing the date can change which record counts as the business, since the earliest-created one
// wins when there are several.
void Business::setCreatedAt(const std::optional<QDateTime> &createdAt)
{
    setAttributeValue(at(BusinessAttribute::createdAt), RecordValues::fromDate(createdAt));
}

void Business::setName(const QString &name)
{
    setAttributeValue(at(BusinessAttribute::name), QVariant(name));
}

void Business::setEmail(const QString &email)
{
    setAttributeValue(at(BusinessAttribute::email), QVariant(email));
}

void Business::setPhone(const QString &phone)
{
    setAttributeValue(at(BusinessAttribute::phone), QVariant(phone));
}

void Business::setWebsite(const QString &website)
{
    setAttributeValue(at(BusinessAttribute::website), QVariant(website));
}

void Business::setAddressLine(const QString &addressLine)
{
    setAttributeValue(at(BusinessAttribute::addressLine), QVariant(addressLine));
}

void Business::setPostalCode(const QString &postalCode)
{
    setAttributeValue(at(BusinessAttribute::postalCode), QVariant(postalCode));
}

void Business::setCity(const QString &city)
{
    setAttributeValue(at(BusinessAttribute::city), QVariant(city));
}

void Business::setState(const QString &state)
{
    setAttributeValue(at(BusinessAttribute::state), QVariant(state));
}

void Business::setCountryCode(const QString &countryCode)
{
    setAttributeValue(at(BusinessAttribute::countryCode), QVariant(countryCode));
}

void Business::setVatID(const QString &vatID)
{
    setAttributeValue(at(BusinessAttribute::vatID), QVariant(vatID));
}

void Business::setTaxID(const QString &taxID)
{
    setAttributeValue(at(BusinessAttribute::taxID), QVariant(taxID));
}

// The bytes go through RecordValues::fromBinary instead of a bare QVariant, as ids and dates have
// their own conversions in setUuid() and setCreatedAt().
void Business::setLogoData(const QByteArray &logoData)
{
    setAttributeValue(at(BusinessAttribute::logoData), RecordValues::fromBinary(logoData));
}

void Business::setAccountHolder(const QString &accountHolder)
{
    setAttributeValue(at(BusinessAttribute::accountHolder), QVariant(accountHolder));
}

void Business::setBankName(const QString &bankName)
{
    setAttributeValue(at(BusinessAttribute::bankName), QVariant(bankName));
}

void Business::setIban(const QString &iban)
{
    setAttributeValue(at(BusinessAttribute::iban), QVariant(iban));
}

void Business::setBic(const QString &bic)
{
    setAttributeValue(at(BusinessAttribute::bic), QVariant(bic));
}

void Business::setAccountNumber(const QString &accountNumber)
{
    setAttributeValue(at(BusinessAttribute::accountNumber), QVariant(accountNumber));
}

void Business::setBankCode(const QString &bankCode)
{
    setAttributeValue(at(BusinessAttribute::bankCode), QVariant(bankCode));
}

void Business::setUpiID(const QString &upiID)
{
    setAttributeValue(at(BusinessAttribute::upiID), QVariant(upiID));
}

// Changes no amounts. A catalog item without its own currency keeps its number and takes the new
// code, so 1500 minor units in EUR become 1500 minor units in USD. The code is not checked against
// Currencies here.
void Business::setCurrencyCode(const QString &currencyCode)
{
    setAttributeValue(at(BusinessAttribute::currencyCode), QVariant(currencyCode));
}

// Stores the code unchecked; an unknown one is kept but makes language() answer English.
// setLanguage() can only store the raw value of a DocumentLanguage.
void Business::setLanguageCode(const QString &languageCode)
{
    setAttributeValue(at(BusinessAttribute::languageCode), QVariant(languageCode));
}

// Widened to int so that the variant holds the type the getter asks for with toInt(). The other
// 16-bit setters do the same.
void Business::setPaymentTermsDays(qint16 paymentTermsDays)
{
    setAttributeValue(at(BusinessAttribute::paymentTermsDays), QVariant(int(paymentTermsDays)));
}

// Accepts numbers outside the enumeration, which taxLabel() later reads as VAT. Prefer
// setTaxLabel() when the label is known.
void Business::setTaxLabelRaw(qint16 taxLabelRaw)
{
    setAttributeValue(at(BusinessAttribute::taxLabelRaw), QVariant(int(taxLabelRaw)));
}

void Business::setCustomTaxLabel(const QString &customTaxLabel)
{
    setAttributeValue(at(BusinessAttribute::customTaxLabel), QVariant(customTaxLabel));
}

void Business::setTaxExempt(bool taxExempt)
{
    setAttributeValue(at(BusinessAttribute::taxExempt), QVariant(taxExempt));
}

void Business::setTaxExemptNote(const QString &taxExemptNote)
{
    setAttributeValue(at(BusinessAttribute::taxExemptNote), QVariant(taxExemptNote));
}

void Business::setInvoiceNumberFormat(const QString &invoiceNumberFormat)
{
    setAttributeValue(at(BusinessAttribute::invoiceNumberFormat), QVariant(invoiceNumberFormat));
}

void Business::setQuoteNumberFormat(const QString &quoteNumberFormat)
{
    setAttributeValue(at(BusinessAttribute::quoteNumberFormat), QVariant(quoteNumberFormat));
}

void Business::setCreditNoteNumberFormat(const QString &creditNoteNumberFormat)
{
    setAttributeValue(at(BusinessAttribute::creditNoteNumberFormat), QVariant(creditNoteNumberFormat));
}

void Business::setClientNumberFormat(const QString &clientNumberFormat)
{
    setAttributeValue(at(BusinessAttribute::clientNumberFormat), QVariant(clientNumberFormat));
}

void Business::setFileNameFormat(const QString &fileNameFormat)
{
    setAttributeValue(at(BusinessAttribute::fileNameFormat), QVariant(fileNameFormat));
}

// Expects text already in UnitLibrary's stored form; setHiddenUnitIDs() produces it from a set.
void Business::setHiddenUnits(const QString &hiddenUnits)
{
    setAttributeValue(at(BusinessAttribute::hiddenUnits), QVariant(hiddenUnits));
}

void Business::setInvoiceIntroText(const QString &invoiceIntroText)
{
    setAttributeValue(at(BusinessAttribute::invoiceIntroText), QVariant(invoiceIntroText));
}

void Business::setInvoiceOutroText(const QString &invoiceOutroText)
{
    setAttributeValue(at(BusinessAttribute::invoiceOutroText), QVariant(invoiceOutroText));
}

void Business::setQuoteIntroText(const QString &quoteIntroText)
{
    setAttributeValue(at(BusinessAttribute::quoteIntroText), QVariant(quoteIntroText));
}

void Business::setQuoteOutroText(const QString &quoteOutroText)
{
    setAttributeValue(at(BusinessAttribute::quoteOutroText), QVariant(quoteOutroText));
}

void Business::setTemplateID(const QString &templateID)
{
    setAttributeValue(at(BusinessAttribute::templateID), QVariant(templateID));
}

void Business::setAccentColorHex(const QString &accentColorHex)
{
    setAttributeValue(at(BusinessAttribute::accentColorHex), QVariant(accentColorHex));
}

void Business::setTemplateFont(const QString &templateFont)
{
    setAttributeValue(at(BusinessAttribute::templateFont), QVariant(templateFont));
}

void Business::setLogoPosition(const QString &logoPosition)
{
    setAttributeValue(at(BusinessAttribute::logoPosition), QVariant(logoPosition));
}

void Business::setLogoSize(const QString &logoSize)
{
    setAttributeValue(at(BusinessAttribute::logoSize), QVariant(logoSize));
}

void Business::setPaperSize(const QString &paperSize)
{
    setAttributeValue(at(BusinessAttribute::paperSize), QVariant(paperSize));
}

void Business::setShowClientNumber(bool showClientNumber)
{
    setAttributeValue(at(BusinessAttribute::showClientNumber), QVariant(showClientNumber));
}

void Business::setShowSellerContact(bool showSellerContact)
{
    setAttributeValue(at(BusinessAttribute::showSellerContact), QVariant(showSellerContact));
}

void Business::setShowPaymentQRCode(bool showPaymentQRCode)
{
    setAttributeValue(at(BusinessAttribute::showPaymentQRCode), QVariant(showPaymentQRCode));
}

void Business::setFooterNote(const QString &footerNote)
{
    setAttributeValue(at(BusinessAttribute::footerNote), QVariant(footerNote));
}

// The cast to qlonglong keeps the full 64-bit amount in the variant, matching toLongLong() in the
// getter. setLateFeeMinorUnits() follows the same rule.
void Business::setHourlyRateMinorUnits(qint64 hourlyRateMinorUnits)
{
    setAttributeValue(
        at(BusinessAttribute::hourlyRateMinorUnits), QVariant(qlonglong(hourlyRateMinorUnits)));
}

void Business::setTimeRoundingMinutes(qint16 timeRoundingMinutes)
{
    setAttributeValue(at(BusinessAttribute::timeRoundingMinutes), QVariant(int(timeRoundingMinutes)));
}

void Business::setReminderPaymentDays(qint16 reminderPaymentDays)
{
    setAttributeValue(at(BusinessAttribute::reminderPaymentDays), QVariant(int(reminderPaymentDays)));
}

void Business::setLateFeeKindRaw(qint16 lateFeeKindRaw)
{
    setAttributeValue(at(BusinessAttribute::lateFeeKindRaw), QVariant(int(lateFeeKindRaw)));
}

void Business::setLateFeeMinorUnits(qint64 lateFeeMinorUnits)
{
    setAttributeValue(at(BusinessAttribute::lateFeeMinorUnits), QVariant(qlonglong(lateFeeMinorUnits)));
}

void Business::setLateFeeBasisPoints(qint32 lateFeeBasisPoints)
{
    setAttributeValue(at(BusinessAttribute::lateFeeBasisPoints), QVariant(int(lateFeeBasisPoints)));
}

void Business::setLateFeeFromLevel(qint16 lateFeeFromLevel)
{
    setAttributeValue(at(BusinessAttribute::lateFeeFromLevel), QVariant(int(lateFeeFromLevel)));
}

// current() sets none of the patterns on a new record, so a new business takes them from the
// model. This text and the model's default therefore have to change together, and the same goes
// for the four patterns below.
QString Business::defaultInvoiceFormat()
{
    return QStringLiteral("INV-{yyyy}-{###,y}");
}

QString Business::defaultQuoteFormat()
{
    return QStringLiteral("Q-{yyyy}-{###,y}");
}

QString Business::defaultCreditNoteFormat()
{
    return QStringLiteral("CN-{yyyy}-{###,y}");
}

QString Business::defaultClientFormat()
{
    return QStringLiteral("C-{####}");
}

QString Business::defaultFileNameFormat()
{
    return QStringLiteral("{type} {number} - {client}");
}

// Calls methods on `held`, so it must be null or point to an object that still exists, even if its
// record was deleted. A null `held` with a context yields the earliest live business, or null when
// there is none.
Business *Business::following(Business *held, Context *context)
{
    // The usual case ends here without a fetch. A record belonging to another context counts as
    // stale even when it is not deleted.
    if (!context || (held && held->managedObjectContext() == context && !held->isDeleted()))
        return held;
    // No fetch limit, unlike in current(): the earliest record may be one that is already deleted,
    // and the loop must be able to go on to the next.
    FetchRequest request;
    request.sortDescriptors = {SortDescriptor {QStringLiteral("createdAt"), true}};
    try {
        for (Business *business : context->fetchAs<Business>(request)) {
            // With three businesses of which the earliest is deleted, the second is returned.
            if (!business->isDeleted())
                return business;
        }
    } catch (const StoreError &) { }
    // Reached when no live business was found or the fetch threw. The result may then be the very
    // record that failed the test above, so callers can't take it for a live one.
    return held;
}

// Uses `context` without a null test, so one is required. A StoreError from the fetch leaves
// before insertNew() is reached, and that order is what keeps an unreadable store from gaining a
// second business.
Business *Business::current(Context *context, const QLocale &locale)
{
    FetchRequest request;
    // Ascending by creation date with a limit of one, so the database hands back just the earliest
    // record. The same order in following() makes both methods settle on the same business.
    request.sortDescriptors = {SortDescriptor {QStringLiteral("createdAt"), true}};
    request.fetchLimit = 1;
    const QList<Business *> found = context->fetchAs<Business>(request);
    if (!found.isEmpty())
        return found.first();

    // From here on the store is known to hold no business. The record is in the context at once,
    // but saving is left to the caller.
    auto *business = context->insertNew<Business>();
    // A locale such as plain C has no territory; it gives an empty region and so an empty country
    // code. For de_DE the region is "DE".
    const QString region = locale.territory() == QLocale::AnyTerritory
        ? QString()
        : QLocale::territoryToCode(locale.territory());
    // An unknown region is stored as no country at all, so that no code the app can't name ends up
    // in the address.
    business->setCountryCode(Countries::isKnown(region) ? region : QString());
    const QString currency = locale.currencySymbol(QLocale::CurrencyIsoCode);
    // Unlike the country, the currency always gets a value, because prices need a code: USD stands
    // in when the locale's own is not known.
    business->setCurrencyCode(Currencies::isKnown(currency) ? currency : QStringLiteral("USD"));
    const QString language = QLocale::languageToCode(locale.language());
    // Only the language part of the locale is tested, so de_AT and de_DE both ask for "de".
    // English is the fallback, in line with language().
    business->setLanguageCode(
        documentLanguageFromRawValue(language) ? language : QStringLiteral("en"));
    // Takes the region itself, not the stored country code, so a territory unknown to Countries is
    // still passed on to the presets.
    business->setTaxLabel(TaxPresets::defaultLabel(region));
    return business;
}

// The fallback applies to the answer only. The unknown code stays in the record until a setter
// replaces it, so reading does not lose it.
DocumentLanguage Business::language() const
{
    return documentLanguageFromRawValue(languageCode()).value_or(DocumentLanguage::english);
}

void Business::setLanguage(DocumentLanguage language)
{
    setLanguageCode(rawValue(language));
}

// Resolves unknown numbers to VAT without rewriting them, as language() does with codes.
TaxLabel Business::taxLabel() const
{
    return taxLabelFromRawValue(taxLabelRaw()).value_or(TaxLabel::vat);
}

void Business::setTaxLabel(TaxLabel label)
{
    setTaxLabelRaw(rawValue(label));
}

// Never gives a blank name for a blank custom label. A custom label of "  GST " prints as "GST",
// and one made up of spaces prints as the title of TaxLabel::tax.
QString Business::taxLabelText() const
{
    // Any number but the custom one leaves here, including unknown ones, which taxLabel() turns
    // into VAT. A custom text left over from an earlier choice is thus ignored while another label
    // is selected.
    if (taxLabelRaw() != rawValue(TaxLabel::custom))
        return title(taxLabel());
    const QString custom = TextTrim::spacesAndTabs(customTaxLabel());
    return custom.isEmpty() ? title(TaxLabel::tax) : custom;
}

// Unpacked again on each call, so changing the returned set does not touch the record; pass it to
// setHiddenUnitIDs() to store it.
QSet<QString> Business::hiddenUnitIDs() const
{
    return UnitLibrary::hiddenUnitIDs(hiddenUnits());
}

// Replaces the whole stored set. To hide one more unit, read hiddenUnitIDs(), add the id and pass
// back the result.
void Business::setHiddenUnitIDs(const QSet<QString> &ids)
{
    setHiddenUnits(UnitLibrary::storedHiddenUnitIDs(ids));
}
