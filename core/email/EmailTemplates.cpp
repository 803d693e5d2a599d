/*
 * Supplies the subject and body for an e-mail kind in a language: the user's stored text if there
 * is one, otherwise a built-in one. The built-in texts are turned into a lookup table on first
 * use, and customized ones are EmailTemplate records found through stored(). The existence of a
 * record is what marks a text as customized, so set() deletes records when the text equals the
 * default, and restoreDefault() just deletes them. Reading tolerates several records for one pair
 * and takes the newest; writing reduces them to one. Changes are made in the caller's context, and
 * no function here saves it.
 */
#include "core/email/EmailTemplates.h"

#include "core/model/EmailTemplate.h"
#include "core/model/QuietFetch.h"
#include "core/store/Context.h"

#include <QHash>

namespace EmailTemplates {

namespace {

// One row of the built-in table, which has 36 rows: six kinds in six languages. The tokens must be
// spelled as token() in EmailPlaceholder.cpp writes them. Invoices name {due_date}, quotes
// {valid_until}, and the three reminder kinds {amount_due} and {pay_by}; credit notes use only
// {number}, {name} and {business}.
struct BuiltInText
{
    // Together with the language this is the key of the row. A pair must occur only once, because
    // defaults() would let a later row replace an earlier one without notice.
    EmailKind kind;
    DocumentLanguage language;
    // Points to a string literal, which lives as long as the program, so the row owns nothing. The
    // terminating zero marks the end, as no length is kept.
    const char16_t *subject;
    // Paragraphs are separated by two line feeds and the closing lines by one. Adjacent literals
    // are joined without anything between them, so a sentence that runs over two source lines
    // needs its space inside one of the literals.
    const char16_t *body;
};

// Copied exactly: the French reminder subjects have a no-break space before the colon, and
// apostrophes are ASCII.
const BuiltInText builtInTexts[] = {
    {EmailKind::invoice, DocumentLanguage::english, u"Invoice {number} from {business}",
        u"Hi {name},\n\n"
        u"Please find attached invoice {number} for {total}, due on {due_date}.\n\n"
        u"Thank you for your business!\n\n"
        u"Best regards,\n"
        u"{business}"},
    {EmailKind::invoice, DocumentLanguage::german, u"Rechnung {number} von {business}",
        u"Hallo {name},\n\n"
        u"anbei erhalten Sie die Rechnung {number} über {total}, zahlbar bis zum {due_date}.\n\n"
        u"Vielen Dank für Ihren Auftrag!\n\n"
        u"Viele Grüße\n"
        u"{business}"},
    {EmailKind::invoice, DocumentLanguage::french, u"Facture {number} de {business}",
        u"Bonjour {name},\n\n"
        u"Veuillez trouver ci-joint la facture {number} d'un montant de {total}, à régler avant le "
        u"{due_date}.\n\n"
        u"Merci pour votre confiance.\n\n"
        u"Cordialement,\n"
        u"{business}"},
    {EmailKind::invoice, DocumentLanguage::spanish, u"Factura {number} de {business}",
        u"Hola {name}:\n\n"
        u"Le adjuntamos la factura {number} por un importe de {total}, con vencimiento el "
        u"{due_date}.\n\n"
        u"¡Gracias por su confianza!\n\n"
        u"Un saludo,\n"
        u"{business}"},
    {EmailKind::invoice, DocumentLanguage::dutch, u"Factuur {number} van {business}",
        u"Beste {name},\n\n"
        u"In de bijlage vindt u factuur {number} van {total}, te betalen vóór {due_date}.\n\n"
        u"Bedankt voor uw opdracht!\n\n"
        u"Met vriendelijke groet,\n"
        u"{business}"},
    {EmailKind::invoice, DocumentLanguage::italian, u"Fattura {number} di {business}",
        u"Gentile {name},\n\n"
        u"in allegato trova la fattura {number} di {total}, da pagare entro il {due_date}.\n\n"
        u"Grazie per la fiducia!\n\n"
        u"Cordiali saluti,\n"
        u"{business}"},
    {EmailKind::quote, DocumentLanguage::english, u"Quote {number} from {business}",
        u"Hi {name},\n\n"
        u"Please find attached our quote {number} for {total}, valid until {valid_until}.\n\n"
        u"If you have any questions, just reply to this email.\n\n"
        u"Best regards,\n"
        u"{business}"},
    {EmailKind::quote, DocumentLanguage::german, u"Angebot {number} von {business}",
        u"Hallo {name},\n\n"
        u"anbei erhalten Sie unser Angebot {number} über {total}, gültig bis zum {valid_until}.\n\n"
        u"Bei Fragen antworten Sie einfach auf diese E-Mail.\n\n"
        u"Viele Grüße\n"
        u"{business}"},
    {EmailKind::quote, DocumentLanguage::french, u"Devis {number} de {business}",
        u"Bonjour {name},\n\n"
        u"Veuillez trouver ci-joint notre devis {number} d'un montant de {total}, valable jusqu'au "
        u"{valid_until}.\n\n"
        u"Pour toute question, répondez simplement à cet e-mail.\n\n"
        u"Cordialement,\n"
        u"{business}"},
    {EmailKind::quote, DocumentLanguage::spanish, u"Presupuesto {number} de {business}",
        u"Hola {name}:\n\n"
        u"Le adjuntamos nuestro presupuesto {number} por un importe de {total}, válido hasta el "
        u"{valid_until}.\n\n"
        u"Si tiene alguna pregunta, responda a este correo.\n\n"
        u"Un saludo,\n"
        u"{business}"},
    {EmailKind::quote, DocumentLanguage::dutch, u"Offerte {number} van {business}",
        u"Beste {name},\n\n"
        u"In de bijlage vindt u onze offerte {number} van {total}, geldig tot {valid_until}.\n\n"
        u"Heeft u vragen? Beantwoord dan gewoon deze e-mail.\n\n"
        u"Met vriendelijke groet,\n"
        u"{business}"},
    {EmailKind::quote, DocumentLanguage::italian, u"Preventivo {number} di {business}",
        u"Gentile {name},\n\n"
        u"in allegato trova il nostro preventivo {number} di {total}, valido fino al "
        u"{valid_until}.\n\n"
        u"Per qualsiasi domanda, risponda pure a questa e-mail.\n\n"
        u"Cordiali saluti,\n"
        u"{business}"},
    {EmailKind::creditNote, DocumentLanguage::english, u"Credit note {number} from {business}",
        u"Hi {name},\n\n"
        u"Please find attached credit note {number}.\n\n"
        u"Best regards,\n"
        u"{business}"},
    {EmailKind::creditNote, DocumentLanguage::german, u"Gutschrift {number} von {business}",
        u"Hallo {name},\n\n"
        u"anbei erhalten Sie die Gutschrift {number}.\n\n"
        u"Viele Grüße\n"
        u"{business}"},
    {EmailKind::creditNote, DocumentLanguage::french, u"Avoir {number} de {business}",
        u"Bonjour {name},\n\n"
        u"Veuillez trouver ci-joint l'avoir {number}.\n\n"
        u"Cordialement,\n"
        u"{business}"},
    {EmailKind::creditNote, DocumentLanguage::spanish,
        u"Factura rectificativa {number} de {business}",
        u"Hola {name}:\n\n"
        u"Le adjuntamos la factura rectificativa {number}.\n\n"
        u"Un saludo,\n"
        u"{business}"},
    {EmailKind::creditNote, DocumentLanguage::dutch, u"Creditnota {number} van {business}",
        u"Beste {name},\n\n"
        u"In de bijlage vindt u creditnota {number}.\n\n"
        u"Met vriendelijke groet,\n"
        u"{business}"},
    {EmailKind::creditNote, DocumentLanguage::italian, u"Nota di credito {number} di {business}",
        u"Gentile {name},\n\n"
        u"in allegato trova la nota di credito {number}.\n\n"
        u"Cordiali saluti,\n"
        u"{business}"},
    {EmailKind::reminder, DocumentLanguage::english, u"Payment reminder: invoice {number}",
        u"Hi {name},\n\n"
        u"This is a friendly reminder that invoice {number} of {date} is still open. Please pay "
        u"the outstanding {amount_due} by {pay_by}.\n\n"
        u"If you've already paid, please disregard this email.\n\n"
        u"Best regards,\n"
        u"{business}"},
    {EmailKind::reminder, DocumentLanguage::german, u"Zahlungserinnerung zur Rechnung {number}",
        u"Hallo {name},\n\n"
        u"sicher ist es Ihrer Aufmerksamkeit entgangen: Die Rechnung {number} vom {date} ist noch "
        u"offen. Bitte überweisen Sie den offenen Betrag von {amount_due} bis zum {pay_by}.\n\n"
        u"Sollten Sie bereits bezahlt haben, betrachten Sie diese E-Mail bitte als "
        u"gegenstandslos.\n\n"
        u"Viele Grüße\n"
        u"{business}"},
    {EmailKind::reminder, DocumentLanguage::french, u"Rappel de paiement\u00A0: facture {number}",
        u"Bonjour {name},\n\n"
        u"Sauf erreur de notre part, la facture {number} du {date} n'a pas encore été réglée. "
        u"Merci de régler le montant dû de {amount_due} avant le {pay_by}.\n\n"
        u"Si vous avez déjà effectué le paiement, merci de ne pas tenir compte de cet e-mail.\n\n"
        u"Cordialement,\n"
        u"{business}"},
    {EmailKind::reminder, DocumentLanguage::spanish, u"Recordatorio de pago: factura {number}",
        u"Hola {name}:\n\n"
        u"Le recordamos que la factura {number} del {date} sigue pendiente. Le rogamos que abone "
        u"el importe pendiente de {amount_due} antes del {pay_by}.\n\n"
        u"Si ya ha realizado el pago, ignore este correo.\n\n"
        u"Un saludo,\n"
        u"{business}"},
    {EmailKind::reminder, DocumentLanguage::dutch, u"Betalingsherinnering: factuur {number}",
        u"Beste {name},\n\n"
        u"Wellicht is het aan uw aandacht ontsnapt: factuur {number} van {date} staat nog open. "
        u"Wilt u het openstaande bedrag van {amount_due} vóór {pay_by} betalen?\n\n"
        u"Heeft u inmiddels betaald, dan kunt u deze e-mail als niet verzonden beschouwen.\n\n"
        u"Met vriendelijke groet,\n"
        u"{business}"},
    {EmailKind::reminder, DocumentLanguage::italian, u"Promemoria di pagamento: fattura {number}",
        u"Gentile {name},\n\n"
        u"le ricordiamo che la fattura {number} del {date} risulta ancora aperta. La preghiamo di "
        u"saldare l'importo dovuto di {amount_due} entro il {pay_by}.\n\n"
        u"Se ha già provveduto al pagamento, non tenga conto di questa e-mail.\n\n"
        u"Cordiali saluti,\n"
        u"{business}"},
    {EmailKind::secondReminder, DocumentLanguage::english, u"Second reminder: invoice {number}",
        u"Hi {name},\n\n"
        u"Despite our reminder, invoice {number} of {date} is still unpaid. Please pay the "
        u"outstanding {amount_due} by {pay_by}.\n\n"
        u"Best regards,\n"
        u"{business}"},
    {EmailKind::secondReminder, DocumentLanguage::german, u"Mahnung zur Rechnung {number}",
        u"Hallo {name},\n\n"
        u"trotz unserer Zahlungserinnerung ist die Rechnung {number} vom {date} noch nicht "
        u"bezahlt. Bitte überweisen Sie den offenen Betrag von {amount_due} bis zum {pay_by}.\n\n"
        u"Viele Grüße\n"
        u"{business}"},
    {EmailKind::secondReminder, DocumentLanguage::french,
        u"Deuxième rappel\u00A0: facture {number}",
        u"Bonjour {name},\n\n"
        u"Malgré notre rappel, la facture {number} du {date} reste impayée. Merci de régler le "
        u"montant dû de {amount_due} avant le {pay_by}.\n\n"
        u"Cordialement,\n"
        u"{business}"},
    {EmailKind::secondReminder, DocumentLanguage::spanish,
        u"Segundo recordatorio: factura {number}",
        u"Hola {name}:\n\n"
        u"A pesar de nuestro recordatorio, la factura {number} del {date} sigue sin pagarse. Le "
        u"rogamos que abone el importe pendiente de {amount_due} antes del {pay_by}.\n\n"
        u"Un saludo,\n"
        u"{business}"},
    {EmailKind::secondReminder, DocumentLanguage::dutch, u"Tweede herinnering: factuur {number}",
        u"Beste {name},\n\n"
        u"Ondanks onze herinnering is factuur {number} van {date} nog steeds niet betaald. Wij "
        u"verzoeken u het openstaande bedrag van {amount_due} vóór {pay_by} te betalen.\n\n"
        u"Met vriendelijke groet,\n"
        u"{business}"},
    {EmailKind::secondReminder, DocumentLanguage::italian,
        u"Sollecito di pagamento: fattura {number}",
        u"Gentile {name},\n\n"
        u"nonostante il nostro promemoria, la fattura {number} del {date} risulta ancora non "
        u"pagata. La preghiamo di saldare l'importo dovuto di {amount_due} entro il {pay_by}.\n\n"
        u"Cordiali saluti,\n"
        u"{business}"},
    {EmailKind::finalNotice, DocumentLanguage::english, u"Final notice: invoice {number}",
        u"Hi {name},\n\n"
        u"Invoice {number} of {date} remains unpaid despite our reminders. Please pay the "
        u"outstanding {amount_due} by {pay_by} at the latest.\n\n"
        u"Best regards,\n"
        u"{business}"},
    {EmailKind::finalNotice, DocumentLanguage::german, u"Letzte Mahnung zur Rechnung {number}",
        u"Hallo {name},\n\n"
        u"die Rechnung {number} vom {date} ist trotz unserer Mahnungen weiterhin unbezahlt. Bitte "
        u"überweisen Sie den offenen Betrag von {amount_due} spätestens bis zum {pay_by}.\n\n"
        u"Viele Grüße\n"
        u"{business}"},
    {EmailKind::finalNotice, DocumentLanguage::french, u"Dernier rappel\u00A0: facture {number}",
        u"Bonjour {name},\n\n"
        u"Malgré nos rappels, la facture {number} du {date} reste impayée. Merci de régler le "
        u"montant dû de {amount_due} au plus tard le {pay_by}.\n\n"
        u"Cordialement,\n"
        u"{business}"},
    {EmailKind::finalNotice, DocumentLanguage::spanish, u"Último aviso: factura {number}",
        u"Hola {name}:\n\n"
        u"A pesar de nuestros recordatorios, la factura {number} del {date} sigue sin pagarse. Le "
        u"rogamos que abone el importe pendiente de {amount_due} a más tardar el {pay_by}.\n\n"
        u"Un saludo,\n"
        u"{business}"},
    {EmailKind::finalNotice, DocumentLanguage::dutch, u"Laatste aanmaning: factuur {number}",
        u"Beste {name},\n\n"
        u"Ondanks onze herinneringen is factuur {number} van {date} nog altijd onbetaald. Wij "
        u"verzoeken u het openstaande bedrag van {amount_due} uiterlijk op {pay_by} te betalen.\n\n"
        u"Met vriendelijke groet,\n"
        u"{business}"},
    {EmailKind::finalNotice, DocumentLanguage::italian, u"Ultimo sollecito: fattura {number}",
        u"Gentile {name},\n\n"
        u"nonostante i nostri solleciti, la fattura {number} del {date} risulta ancora non pagata. "
        u"La preghiamo di saldare l'importo dovuto di {amount_due} entro e non oltre il "
        u"{pay_by}.\n\n"
        u"Cordiali saluti,\n"
        u"{business}"},
};

using Table = QHash<EmailKind, QHash<DocumentLanguage, EmailText>>;

// Indexes the rows by kind and then by language, so that a lookup need not scan the array. The
// returned reference stays valid until the program ends.
const Table &defaults()
{
    // The lambda runs once, on the first call; C++ makes the initialization of a local static
    // thread-safe. Later calls return the finished table, which is const and never changes.
    static const Table table = [] {
        Table result;
        for (const BuiltInText &text : builtInTexts) {
            // The [] operator creates the inner hash when the first row of a kind arrives, and the
            // following languages are added to it. fromUtf16() gets no length and reads up to the
            // terminating zero.
            result[text.kind][text.language]
                = EmailText {QString::fromUtf16(text.subject), QString::fromUtf16(text.body)};
        }
        return result;
    }();
    return table;
}

// Guards the two functions that change records, set() and restoreDefault(), both of which call
// methods on the context. The reading functions do not call this and hand their context on to the
// fetch.
void requireContext(const Context *context)
{
    if (!context)
        throw StoreError(QStringLiteral("The record is no longer in the library."));
}

// Newest first. Deleted records are left out, so that a restore answers at once, before
// anything is saved.
QList<EmailTemplate *> stored(EmailKind kind, DocumentLanguage language, Context *context)
{
    // The one query behind reading, the customized check, writing and restoring, so all four agree
    // on which records count. The list may hold more than one record for a pair; the callers
    // handle that.
    FetchRequest request;
    request.entityName = QString::fromLatin1(EmailTemplate::entityName);
    // Both conditions must hold, since a text belongs to one kind in one language. The kind is
    // compared by its stored number, so a second reminder is looked up as 12, and the language by
    // its raw value. set() writes the same two fields, and the two places must stay in step.
    request.predicate = Predicate::equal(QStringLiteral("kindRaw"), int(rawValue(kind)))
        && Predicate::equal(QStringLiteral("languageCode"), rawValue(language));
    // False asks for descending order. text() and set() rely on it: both treat the first record as
    // the one that counts.
    request.sortDescriptors = {{QStringLiteral("modifiedAt"), false}};
    QList<EmailTemplate *> records = QuietFetch::all<EmailTemplate>(context, request);
    // A record passed to deleteObject() can still turn up in a fetch until the context is saved.
    // Without this step text() could go on returning a customized text right after
    // restoreDefault(), and set() could pick a deleted record as the one to keep.
    records.removeIf([](const EmailTemplate *record) { return record->isDeleted(); });
    return records;
}

} // namespace

// Hands out the shared constant by reference, without a copy: first the three document kinds, then
// the reminders by rising level.
const std::array<EmailKind, 6> &kinds()
{
    return allEmailKinds;
}

// Looks the text up in two steps, with English as the fallback for a language that has no row. A
// kind without any rows yields an empty subject and body, not an error.
EmailText defaultText(EmailKind kind, DocumentLanguage language)
{
    // Uses value() and not [], which would insert missing keys and does not work on the const
    // table. Copying the inner hash is cheap, because Qt containers share their data until one is
    // changed.
    const QHash<DocumentLanguage, EmailText> texts = defaults().value(kind);
    return texts.value(language, texts.value(DocumentLanguage::english));
}

// Returns the text with its tokens still in place; filling them is a separate step. A stored
// record is taken whole: if its subject is empty, the subject stays empty and is not made up from
// the default.
EmailText text(EmailKind kind, DocumentLanguage language, Context *context)
{
    const QList<EmailTemplate *> records = stored(kind, language, context);
    // This check also protects first() below, which must not be called on an empty list.
    if (records.isEmpty())
        return defaultText(kind, language);
    return EmailText {records.first()->subject(), records.first()->body()};
}

// Looks only at whether a record exists and does not compare texts. That is enough because set()
// leaves no record behind for a text equal to the default.
bool isCustomized(EmailKind kind, DocumentLanguage language, Context *context)
{
    return !stored(kind, language, context).isEmpty();
}

// Ends in one of two states for the pair: no record if the text is the default, otherwise exactly
// one holding the given text. With three records and a new custom text, the newest is updated and
// the other two are deleted. `now` comes from the caller and is used only when the subject or body
// changes.
void set(const EmailText &text, EmailKind kind, DocumentLanguage language, Context *context,
    const QDateTime &now)
{
    // Checked before anything is fetched or deleted, so a missing context throws with nothing half
    // done.
    requireContext(context);
    QList<EmailTemplate *> records = stored(kind, language, context);
    // The default is not stored as a copy, so the pair counts as not customized and keeps
    // following the built-in text if that is reworded. For a language without its own row the
    // comparison is with the English text, as defaultText() falls back to it.
    if (text == defaultText(kind, language)) {
        for (EmailTemplate *record : records)
            context->deleteObject(record);
        return;
    }
    // takeFirst() removes the newest record from the list, so the loop below deletes only the
    // older ones. This has to come before that loop, or the record to keep would be deleted as
    // well.
    EmailTemplate *kept
        = records.isEmpty() ? context->insertNew<EmailTemplate>() : records.takeFirst();
    // Runs even when the text turns out to be unchanged below, so leftover duplicates go away on
    // any customized save.
    for (EmailTemplate *record : records)
        context->deleteObject(record);
    // A new record needs both keys or stored() would not find it again, so they are set before the
    // early return. A record that was already there matched on these same values and keeps them.
    kept->setKindRaw(rawValue(kind));
    kept->setLanguageCode(rawValue(language));
    // Saving the same text again leaves the subject, body and modification time as they are, so an
    // unchanged record does not appear newer than it is.
    if (kept->subject() == text.subject && kept->body() == text.body)
        return;
    kept->setSubject(text.subject);
    kept->setBody(text.body);
    // This is the time stored() sorts by, so the record just written should come first if another
    // one for the same pair turns up later.
    kept->setModifiedAt(now);
}

// Needs no text to write: once the records are gone, text() falls through to defaultText(). If the
// pair was never customized, the list is empty and nothing happens.
void restoreDefault(EmailKind kind, DocumentLanguage language, Context *context)
{
    requireContext(context);
    // Deletes every record and not just the newest; otherwise the next older one would move to the
    // front and text() would return that instead of the default. The loop runs over a list fetched
    // beforehand, so deleting does not disturb it.
    for (EmailTemplate *record : stored(kind, language, context))
        context->deleteObject(record);
}

} // namespace EmailTemplates
