#include "core/model/Business.h"

#include "tests/core/model/RecordTesting.h"

#include <gtest/gtest.h>

using namespace RecordTesting;

TEST(Business, attributes_round_trip_through_their_accessors)
{
    expectRoundTrip<Business>({
        ACCESSOR(Business, uuid, setUuid, uuid(0)),
        ACCESSOR(Business, createdAt, setCreatedAt, instant(1)),
        ACCESSOR(Business, name, setName, text(2)),
        ACCESSOR(Business, email, setEmail, text(3)),
        ACCESSOR(Business, phone, setPhone, text(4)),
        ACCESSOR(Business, website, setWebsite, text(5)),
        ACCESSOR(Business, addressLine, setAddressLine, text(6)),
        ACCESSOR(Business, postalCode, setPostalCode, text(7)),
        ACCESSOR(Business, city, setCity, text(8)),
        ACCESSOR(Business, state, setState, text(9)),
        ACCESSOR(Business, countryCode, setCountryCode, text(10)),
        ACCESSOR(Business, vatID, setVatID, text(11)),
        ACCESSOR(Business, taxID, setTaxID, text(12)),
        ACCESSOR(Business, logoData, setLogoData, bytes(13)),
        ACCESSOR(Business, accountHolder, setAccountHolder, text(14)),
        ACCESSOR(Business, bankName, setBankName, text(15)),
        ACCESSOR(Business, iban, setIban, text(16)),
        ACCESSOR(Business, bic, setBic, text(17)),
        ACCESSOR(Business, accountNumber, setAccountNumber, text(18)),
        ACCESSOR(Business, bankCode, setBankCode, text(19)),
        ACCESSOR(Business, upiID, setUpiID, text(20)),
        ACCESSOR(Business, currencyCode, setCurrencyCode, text(21)),
        ACCESSOR(Business, languageCode, setLanguageCode, text(22)),
        ACCESSOR(Business, paymentTermsDays, setPaymentTermsDays, qint16(123)),
        ACCESSOR(Business, taxLabelRaw, setTaxLabelRaw, qint16(124)),
        ACCESSOR(Business, customTaxLabel, setCustomTaxLabel, text(25)),
        ACCESSOR(Business, taxExempt, setTaxExempt, true),
        ACCESSOR(Business, taxExemptNote, setTaxExemptNote, text(27)),
        ACCESSOR(Business, invoiceNumberFormat, setInvoiceNumberFormat, text(28)),
        ACCESSOR(Business, quoteNumberFormat, setQuoteNumberFormat, text(29)),
        ACCESSOR(Business, creditNoteNumberFormat, setCreditNoteNumberFormat, text(30)),
        ACCESSOR(Business, clientNumberFormat, setClientNumberFormat, text(31)),
        ACCESSOR(Business, fileNameFormat, setFileNameFormat, text(32)),
        ACCESSOR(Business, hiddenUnits, setHiddenUnits, text(33)),
        ACCESSOR(Business, invoiceIntroText, setInvoiceIntroText, text(34)),
        ACCESSOR(Business, invoiceOutroText, setInvoiceOutroText, text(35)),
        ACCESSOR(Business, quoteIntroText, setQuoteIntroText, text(36)),
        ACCESSOR(Business, quoteOutroText, setQuoteOutroText, text(37)),
        ACCESSOR(Business, templateID, setTemplateID, text(38)),
        ACCESSOR(Business, accentColorHex, setAccentColorHex, text(39)),
        ACCESSOR(Business, templateFont, setTemplateFont, text(40)),
        ACCESSOR(Business, logoPosition, setLogoPosition, text(41)),
        ACCESSOR(Business, logoSize, setLogoSize, text(42)),
        ACCESSOR(Business, paperSize, setPaperSize, text(43)),
        ACCESSOR(Business, showClientNumber, setShowClientNumber, false),
        ACCESSOR(Business, showSellerContact, setShowSellerContact, false),
        ACCESSOR(Business, showPaymentQRCode, setShowPaymentQRCode, false),
        ACCESSOR(Business, footerNote, setFooterNote, text(47)),
        ACCESSOR(Business, hourlyRateMinorUnits, setHourlyRateMinorUnits, qint64(5000000048LL)),
        ACCESSOR(Business, timeRoundingMinutes, setTimeRoundingMinutes, qint16(149)),
        ACCESSOR(Business, reminderPaymentDays, setReminderPaymentDays, qint16(150)),
        ACCESSOR(Business, lateFeeKindRaw, setLateFeeKindRaw, qint16(151)),
        ACCESSOR(Business, lateFeeMinorUnits, setLateFeeMinorUnits, qint64(5000000052LL)),
        ACCESSOR(Business, lateFeeBasisPoints, setLateFeeBasisPoints, qint32(100053)),
        ACCESSOR(Business, lateFeeFromLevel, setLateFeeFromLevel, qint16(154)),
    });
}
