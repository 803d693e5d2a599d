/*
 * Turns the fixed words of a printed document into text in one of six languages. The wording sits
 * in a constant table with a row per key and a column per language; the compiler checks its shape,
 * and the first lookup converts it into QStrings that later calls share. The methods that choose a
 * title or a delivery label pick a key and read it through operator[], which handles fallbacks,
 * while format() also fills in the named tokens. Tax names follow another path: a stored number is
 * resolved to a label first, then looked up in small arrays with the same language order.
 */
#include "core/print/DocumentStrings.h"

#include "core/values/PlainText.h"

#include "core/values/TaxLabel.h"

namespace {

// The number of columns in every text array here. The columns must stand in the numeric order of
// DocumentLanguage, because textIn() uses the enum value directly as the column index.
constexpr int languageCount = 6;

// One row of the source table, held as plain character pointers so that the whole table can be a
// compile-time constant and be checked by static_assert. A row written with fewer than six texts
// still compiles as an aggregate, with null pointers in the remaining columns; the check below the
// table catches that.
struct Entry
{
    // The spelling that keyFromRawValue() matches, so changing it changes which names are
    // recognised. Keep it to Latin-1 characters, since table() decodes it as such, unlike the
    // UTF-8 texts.
    const char *rawValue;
    // English, German, French, Spanish, Dutch, Italian (UTF-8).
    std::array<const char *, languageCount> texts;
};

// One row per key, in declaration order.
constexpr Entry kEntries[] = {
    {"invoice", {"Invoice", "Rechnung", "Facture", "Factura", "Factuur", "Fattura"}},
    {"quote", {"Quote", "Angebot", "Devis", "Presupuesto", "Offerte", "Preventivo"}},
    {"creditNote",
        {"Credit Note", "Gutschrift", "Avoir", "Factura rectificativa", "Creditnota",
            "Nota di credito"}},
    {"number", {"Number", "Nummer", "Numéro", "Número", "Nummer", "Numero"}},
    {"date", {"Date", "Datum", "Date", "Fecha", "Datum", "Data"}},
    {"dueDate", {"Due date", "Fällig am", "Échéance", "Vencimiento", "Vervaldatum", "Scadenza"}},
    {"validUntil",
        {"Valid until", "Gültig bis", "Valable jusqu'au", "Válido hasta", "Geldig tot",
            "Valido fino al"}},
    {"clientNumber",
        {"Customer no.", "Kundennr.", "N° client", "N.º de cliente", "Klantnummer",
            "Cod. cliente"}},
    {"deliveryDate",
        {"Delivery date", "Lieferdatum", "Date de livraison", "Fecha de entrega", "Leverdatum",
            "Data di consegna"}},
    {"serviceDate",
        {"Service date", "Leistungsdatum", "Date de prestation", "Fecha del servicio",
            "Prestatiedatum", "Data della prestazione"}},
    {"deliveryPeriod",
        {"Delivery period", "Lieferzeitraum", "Période de livraison", "Periodo de entrega",
            "Leverperiode", "Periodo di consegna"}},
    {"servicePeriod",
        {"Service period", "Leistungszeitraum", "Période de prestation", "Periodo del servicio",
            "Prestatieperiode", "Periodo della prestazione"}},
    {"taxNumber",
        {"Tax number", "Steuernummer", "N° fiscal", "NIF", "Fiscaal nummer", "Codice fiscale"}},
    {"description",
        {"Description", "Beschreibung", "Désignation", "Descripción", "Omschrijving",
            "Descrizione"}},
    {"quantity", {"Qty", "Menge", "Qté", "Cant.", "Aantal", "Qtà"}},
    {"unitPrice",
        {"Unit price", "Einzelpreis", "Prix unitaire", "Precio unitario", "Stukprijs",
            "Prezzo unitario"}},
    {"amount", {"Amount", "Betrag", "Montant", "Importe", "Bedrag", "Importo"}},
    {"subtotal", {"Subtotal", "Zwischensumme", "Sous-total", "Subtotal", "Subtotaal", "Subtotale"}},
    {"discount", {"Discount", "Rabatt", "Remise", "Descuento", "Korting", "Sconto"}},
    {"net", {"Net", "Netto", "Total HT", "Base imponible", "Netto", "Imponibile"}},
    {"total", {"Total", "Gesamtbetrag", "Total", "Total", "Totaal", "Totale"}},
    {"taxOn",
        {"{label} {rate} on {base}", "{label} {rate} auf {base}", "{label} {rate} sur {base}",
            "{label} {rate} sobre {base}", "{label} {rate} over {base}",
            "{label} {rate} su {base}"}},
    {"payment", {"Payment", "Zahlung", "Paiement", "Pago", "Betaling", "Pagamento"}},
    {"payBy",
        {"Please pay {total} by {date}.", "Bitte überweisen Sie {total} bis zum {date}.",
            "Merci de régler {total} avant le {date}.",
            "Por favor, pague {total} antes del {date}.", "Gelieve {total} te betalen vóór {date}.",
            "Si prega di pagare {total} entro il {date}."}},
    {"payOnReceipt",
        {"Please pay {total} upon receipt.", "Bitte überweisen Sie {total} sofort nach Erhalt.",
            "Merci de régler {total} à réception.", "Por favor, pague {total} a la recepción.",
            "Gelieve {total} direct na ontvangst te betalen.",
            "Si prega di pagare {total} al ricevimento."}},
    {"accountHolder",
        {"Account holder", "Kontoinhaber", "Titulaire du compte", "Titular de la cuenta",
            "Rekeninghouder", "Intestatario"}},
    {"bank", {"Bank", "Bank", "Banque", "Banco", "Bank", "Banca"}},
    {"accountNumber",
        {"Account number", "Kontonummer", "Numéro de compte", "Número de cuenta", "Rekeningnummer",
            "Numero di conto"}},
    {"bankCode",
        {"Bank code", "Bankleitzahl", "Code banque", "Código bancario", "Bankcode",
            "Codice banca"}},
    {"scanToPay",
        {"Scan to pay", "Zum Bezahlen scannen", "Scanner pour payer", "Escanee para pagar",
            "Scan om te betalen", "Scansiona per pagare"}},
    {"creditNoteFor",
        {"Credit note for invoice {number} of {date}",
            "Gutschrift zur Rechnung {number} vom {date}",
            "Avoir sur la facture {number} du {date}",
            "Rectificación de la factura {number} del {date}",
            "Creditnota voor factuur {number} van {date}",
            "Nota di credito per la fattura {number} del {date}"}},
    {"page",
        {"Page {page} of {pages}", "Seite {page} von {pages}", "Page {page} sur {pages}",
            "Página {page} de {pages}", "Pagina {page} van {pages}", "Pagina {page} di {pages}"}},
    {"paid", {"Paid", "Bereits bezahlt", "Déjà réglé", "Ya pagado", "Reeds betaald", "Già pagato"}},
    {"amountDue",
        {"Amount due", "Offener Betrag", "Montant dû", "Importe pendiente", "Openstaand bedrag",
            "Importo dovuto"}},
    {"lateFee",
        {"Late fee", "Mahngebühr", "Frais de relance", "Gastos de reclamación", "Aanmaningskosten",
            "Spese di sollecito"}},
    {"invoiceTotal",
        {"Invoice total", "Rechnungsbetrag", "Montant de la facture", "Importe de la factura",
            "Factuurbedrag", "Importo della fattura"}},
    {"invoiceNumber",
        {"Invoice no.", "Rechnungsnr.", "N° de facture", "N.º de factura", "Factuurnummer",
            "N. fattura"}},
    {"invoiceDate",
        {"Invoice date", "Rechnungsdatum", "Date de facture", "Fecha de factura", "Factuurdatum",
            "Data fattura"}},
    {"reminder1",
        {"Payment Reminder", "Zahlungserinnerung", "Rappel de paiement", "Recordatorio de pago",
            "Betalingsherinnering", "Promemoria di pagamento"}},
    {"reminder2",
        {"Second Reminder", "Mahnung", "Deuxième rappel", "Segundo recordatorio",
            "Tweede herinnering", "Sollecito di pagamento"}},
    {"reminder3",
        {"Final Notice", "Letzte Mahnung", "Dernier rappel", "Último aviso", "Laatste aanmaning",
            "Ultimo sollecito"}},
    {"reminderText1",
        {"This is a friendly reminder that invoice {number} of {date} has not been paid yet. If "
         "you've already paid, please disregard this letter.",
            "Sicher ist es Ihrer Aufmerksamkeit entgangen: Die Rechnung {number} vom {date} ist "
            "noch nicht bezahlt. Sollten Sie die Zahlung bereits veranlasst haben, betrachten Sie "
            "dieses Schreiben bitte als gegenstandslos.",
            "Sauf erreur de notre part, la facture {number} du {date} n'a pas encore été réglée. "
            "Si vous avez déjà effectué le paiement, merci de ne pas tenir compte de ce courrier.",
            "Le recordamos que la factura {number} del {date} aún no ha sido pagada. Si ya ha "
            "realizado el pago, por favor ignore este aviso.",
            "Wellicht is het aan uw aandacht ontsnapt: factuur {number} van {date} is nog niet "
            "betaald. Heeft u inmiddels betaald, dan kunt u deze herinnering als niet verzonden "
            "beschouwen.",
            "Le ricordiamo che la fattura {number} del {date} non risulta ancora pagata. Se ha già "
            "provveduto al pagamento, la preghiamo di non tenere conto di questo avviso."}},
    {"reminderText2",
        {"Despite our reminder, invoice {number} of {date} is still unpaid. Please pay the amount "
         "due promptly.",
            "Trotz unserer Zahlungserinnerung ist die Rechnung {number} vom {date} noch nicht "
            "bezahlt. Bitte begleichen Sie den offenen Betrag umgehend.",
            "Malgré notre rappel, la facture {number} du {date} reste impayée. Merci de régler le "
            "montant dû dans les meilleurs délais.",
            "A pesar de nuestro recordatorio, la factura {number} del {date} sigue pendiente de "
            "pago. Le rogamos que abone el importe pendiente lo antes posible.",
            "Ondanks onze herinnering is factuur {number} van {date} nog steeds niet betaald. Wij "
            "verzoeken u het openstaande bedrag per omgaande te voldoen.",
            "Nonostante il nostro promemoria, la fattura {number} del {date} risulta ancora non "
            "pagata. La preghiamo di saldare l'importo dovuto al più presto."}},
    {"reminderText3",
        {"Invoice {number} of {date} remains unpaid despite our reminders. Please pay the amount "
         "due by the date below at the latest.",
            "Die Rechnung {number} vom {date} ist trotz unserer Mahnungen weiterhin unbezahlt. "
            "Bitte begleichen Sie den offenen Betrag spätestens bis zum unten genannten Datum.",
            "Malgré nos rappels, la facture {number} du {date} reste impayée. Merci de régler le "
            "montant dû au plus tard à la date indiquée ci-dessous.",
            "A pesar de nuestros recordatorios, la factura {number} del {date} sigue sin pagarse. "
            "Le rogamos que abone el importe pendiente a más tardar en la fecha indicada abajo.",
            "Ondanks onze herinneringen is factuur {number} van {date} nog altijd onbetaald. Wij "
            "verzoeken u het openstaande bedrag uiterlijk op de hieronder genoemde datum te "
            "voldoen.",
            "Nonostante i nostri solleciti, la fattura {number} del {date} risulta ancora non "
            "pagata. La preghiamo di saldare l'importo dovuto entro e non oltre la data indicata "
            "qui sotto."}},
};
// Catches a missing or surplus row, but not the order: two swapped rows would still compile and
// give each key the other's text. keyCount is taken from the last enumerator, reminderText3, so a
// key added after it must also become the one named in keyCount.
static_assert(std::size(kEntries) == DocumentStrings::keyCount);

// Walks all cells at compile time and rejects null and empty ones. The null test has to come
// first, because reading through a null pointer is not allowed in a constant expression. Only
// presence is checked, so a translation that drops or misspells a token such as {total} passes.
constexpr bool everyKeyHasEveryLanguage()
{
    for (const Entry &entry : kEntries) {
        for (const char *text : entry.texts) {
            if (text == nullptr || *text == '\0')
                return false;
        }
    }
    return true;
}
// Because of this guarantee, the English fallback in operator[] isn't needed for a gap in the
// table, only for a language value outside the six columns.
static_assert(everyKeyHasEveryLanguage());

using Texts = std::array<QString, languageCount>;

// The decoded form of kEntries. Both arrays are indexed by the numeric value of the key, so a row
// number in kEntries, an enumerator and an index here all mean the same entry.
struct Table
{
    std::array<QString, DocumentStrings::keyCount> rawValues;
    std::array<Texts, DocumentStrings::keyCount> texts;
};

// Built once, on first use; immutable afterwards and safe to read from any thread.
const Table &table()
{
    // Initialisation of a local static runs exactly once even when several threads arrive
    // together; the others wait for it. The lambda lets the table be filled in a loop and still
    // end up const.
    static const Table built = [] {
        Table t;
        for (int key = 0; key < DocumentStrings::keyCount; ++key) {
            t.rawValues[key] = QString::fromLatin1(kEntries[key].rawValue);
            for (int language = 0; language < languageCount; ++language)
                t.texts[key][language] = QString::fromUtf8(kEntries[key].texts[language]);
        }
        return t;
    }();
    return built;
}

// Picks the column for a language and gives an empty string for a value beyond the last one. The
// cast to an unsigned type means one comparison also rejects a negative value, which would wrap to
// a huge index. There is no fallback to English here; operator[] adds that itself, while the tax
// labels use this result as it is.
QString textIn(const Texts &texts, DocumentLanguage language)
{
    const auto index = static_cast<size_t>(language);
    return index < texts.size() ? texts[index] : QString();
}

// These four arrays use the column order of the main table: English, German, French, Spanish,
// Dutch, Italian. They are outside the compile-time check, and a column left out would become an
// empty string.
const Texts kVatNames = {u"VAT"_qs, u"USt."_qs, u"TVA"_qs, u"IVA"_qs, u"btw"_qs, u"IVA"_qs};
// Differs from kTaxNames only in English, where "Sales tax" and "Tax" are separate names; the
// other five languages print the same word for both.
const Texts kSalesTaxNames
    = {u"Sales tax"_qs, u"Steuer"_qs, u"Taxe"_qs, u"Impuesto"_qs, u"Belasting"_qs, u"Imposta"_qs};
const Texts kTaxNames
    = {u"Tax"_qs, u"Steuer"_qs, u"Taxe"_qs, u"Impuesto"_qs, u"Belasting"_qs, u"Imposta"_qs};
const Texts kVatIDLabels = {u"VAT ID"_qs, u"USt-IdNr."_qs, u"N\u00b0 TVA"_qs, u"NIF-IVA"_qs,
    u"Btw-nummer"_qs, u"Partita IVA"_qs};

// Both taxLabel() and taxIDLabel() resolve the stored number here, so an unrecognised one is
// treated as VAT in both and the printed tax name agrees with the label of the identification
// number.
TaxLabel storedTaxLabel(int raw)
{
    return taxLabelFromRawValue(raw).value_or(TaxLabel::vat);
}

} // namespace

const std::array<DocumentStrings::Key, DocumentStrings::keyCount> &DocumentStrings::allKeys()
{
    // The cast from a loop index is valid because no enumerator has an explicit value, so the keys
    // run without gaps from 0 to keyCount - 1. The array is built once, and callers get a
    // reference that stays valid until the program's static objects are destroyed.
    static const auto keys = [] {
        std::array<Key, keyCount> all {};
        for (int i = 0; i < keyCount; ++i)
            all[i] = static_cast<Key>(i);
        return all;
    }();
    return keys;
}

QString DocumentStrings::rawValue(Key key)
{
    // A value cast to Key from outside the enumerators gives an empty string instead of reading
    // past the array.
    const auto index = static_cast<size_t>(key);
    return index < size_t(keyCount) ? table().rawValues[index] : QString();
}

// Scans the case names from the first key on. The comparison is case-sensitive and covers the
// whole name, so "creditNote" is found while "CreditNote" and "credit" give nothing.
std::optional<DocumentStrings::Key> DocumentStrings::keyFromRawValue(QStringView rawValue)
{
    const Table &t = table();
    for (int i = 0; i < keyCount; ++i) {
        if (t.rawValues[i] == rawValue)
            return static_cast<Key>(i);
    }
    return std::nullopt;
}

QString DocumentStrings::operator[](Key key) const
{
    // The range test must come before either array is touched. An invalid key returns an empty
    // text at once, since it has no English text or case name to fall back to.
    const auto index = static_cast<size_t>(key);
    if (index >= size_t(keyCount))
        return {};
    const Texts &texts = table().texts[index];
    QString text = textIn(texts, m_language);
    // Column 0 is English. A language value of 6 or more, for example, makes textIn() return an
    // empty string, and the English text is used instead.
    if (text.isEmpty())
        text = texts[0];
    if (text.isEmpty())
        text = table().rawValues[index];
    return text;
}

// Copies the text piece by piece and swaps known tokens for their values. With "Please pay {total}
// by {date}." and only a value for total, the first brace is at 11 and its partner at 17, so
// "Please pay " and the value go out and the scan resumes at 18. The name date isn't found, so its
// brace is copied as it stands, and "date}." follows as the tail.
QString DocumentStrings::format(Key key, const QHash<QString, QString> &values) const
{
    const QString text = (*this)[key];
    QString out;
    out.reserve(text.size());
    // Everything before this position has already been handled, and each pass moves it forward by
    // at least one character, so the loop ends. Searching happens only in the template, never in
    // the output, which keeps braces inside an inserted value from being read as tokens.
    qsizetype pos = 0;
    while (pos < text.size()) {
        const qsizetype open = text.indexOf(u'{', pos);
        if (open < 0)
            break;
        // Without a closing brace no further token can be complete, so the loop stops and the
        // rest, open brace included, is copied after it.
        const qsizetype close = text.indexOf(u'}', open + 1);
        if (close < 0)
            break;
        out += QStringView(text).sliced(pos, open - pos);
        // The name is the text strictly between the braces, compared exactly: spaces or different
        // capitals inside them make it a different name.
        const auto value = values.constFind(text.sliced(open + 1, close - open - 1));
        if (value != values.constEnd()) {
            // A number or a tax label typed by the user stays in its place in the sentence.
            out += PlainText::isolated(*value);
            pos = close + 1;
        } else {
            // Not a token we fill: keep the brace and look for a token right after it.
            out += u'{';
            // Moving past just the open brace, not past the closing one, lets a real token inside
            // the skipped stretch be found. In "{a{total}" the first name read is "a{total"; after
            // its brace is copied, the next pass copies "a" and fills {total}.
            pos = open + 1;
        }
    }
    // Adds the text after the last token, or the whole template when it has none. The position can
    // equal the length when the text ends in a token; the slice is then empty, which is valid.
    out += QStringView(text).sliced(pos);
    return out;
}

QString DocumentStrings::title(DocumentKind kind) const
{
    // There is no default label, so a compiler with switch warnings on can point out an enumerator
    // added later. Until it gets a case, such a kind falls through to the invoice title.
    switch (kind) {
    case DocumentKind::quote:
        return (*this)[Key::quote];
    case DocumentKind::creditNote:
        return (*this)[Key::creditNote];
    case DocumentKind::invoice:
    case DocumentKind::recurring:
        break;
    }
    return (*this)[Key::invoice];
}

// The first level and any unrecognised value share the mildest title, the payment reminder. Keep
// this mapping in step with reminderText(), or a letter's heading and its opening sentence would
// belong to different levels.
QString DocumentStrings::title(ReminderLevel level) const
{
    switch (level) {
    case ReminderLevel::first:
        break;
    case ReminderLevel::second:
        return (*this)[Key::reminder2];
    case ReminderLevel::final:
        return (*this)[Key::reminder3];
    }
    return (*this)[Key::reminder1];
}

// Returns a key instead of the finished text because the three sentences contain {number} and
// {date}, which the caller has to fill through format().
DocumentStrings::Key DocumentStrings::reminderText(ReminderLevel level)
{
    switch (level) {
    case ReminderLevel::first:
        break;
    case ReminderLevel::second:
        return Key::reminderText2;
    case ReminderLevel::final:
        return Key::reminderText3;
    }
    return Key::reminderText1;
}

QString DocumentStrings::deliveryLabel(DeliveryKind kind) const
{
    switch (kind) {
    case DeliveryKind::none:
        break;
    case DeliveryKind::deliveryDate:
        return (*this)[Key::deliveryDate];
    case DeliveryKind::serviceDate:
        return (*this)[Key::serviceDate];
    case DeliveryKind::deliveryPeriod:
        return (*this)[Key::deliveryPeriod];
    case DeliveryKind::servicePeriod:
        return (*this)[Key::servicePeriod];
    }
    // Reached for none and for any value without a case above, so an unknown kind gets an empty
    // label instead of a wrong one.
    return {};
}

// Only the VAT, sales tax and general names depend on the language. GST is the same in all six,
// and a custom name is returned exactly as given, even when empty. A stored number that isn't
// recognised prints "USt." in a German document, for example.
QString DocumentStrings::taxLabel(int taxLabelRaw, const QString &customName) const
{
    switch (storedTaxLabel(taxLabelRaw)) {
    case TaxLabel::gst:
        return u"GST"_qs;
    case TaxLabel::custom:
        return customName;
    case TaxLabel::salesTax:
        return textIn(kSalesTaxNames, m_language);
    case TaxLabel::tax:
        return textIn(kTaxNames, m_language);
    case TaxLabel::vat:
        break;
    }
    return textIn(kVatNames, m_language);
}

// VAT and GST have set names for the identification number; the other labels are built from the
// tax name.
QString DocumentStrings::taxIDLabel(int taxLabelRaw, const QString &customName) const
{
    switch (storedTaxLabel(taxLabelRaw)) {
    case TaxLabel::vat:
        return textIn(kVatIDLabels, m_language);
    case TaxLabel::gst:
        return u"GSTIN"_qs;
    case TaxLabel::salesTax:
    case TaxLabel::tax:
    case TaxLabel::custom:
        break;
    }
    // Resolves the same stored number again, so the prefix is the name taxLabel() prints
    // elsewhere: sales tax in English gives "Sales tax ID", and a custom name "Levy" gives "Levy
    // ID". The suffix isn't translated.
    return taxLabel(taxLabelRaw, customName) + QStringLiteral(" ID");
}
