/*
 * Gives each client field that an imported column can fill a fixed raw text, a translated title
 * and a list of headings that select it. rawValue and title are plain switches, and
 * clientFieldFromRawValue inverts the first by trying the fields in turn. Headings take another
 * path: guessClientField normalises the text and looks it up in a shared table, filled from
 * makeSynonyms on first use, which also backs synonyms. A new field needs an entry in
 * allClientFields and a case in makeSynonyms, rawValue and title.
 */
#include "core/clientimport/ClientField.h"

#include "core/clientimport/ImportText.h"

#include <QCoreApplication>
#include <QHash>

namespace {

// Each word must end in a null character, as string literals do: fromUtf16 gets no length here and
// reads up to it. The text is copied, so the list doesn't point into the literals.
QStringList words(std::initializer_list<const char16_t *> list)
{
    QStringList result;
    result.reserve(qsizetype(list.size()));
    for (const char16_t *word : list)
        result.append(QString::fromUtf16(word));
    return result;
}

// The words must stand in the form ImportText::normalized gives a heading, because the lookup
// compares whole strings. Hence "wahrung" without its umlaut and "addressline1" without a space; a
// word in another form would never match.
QStringList makeSynonyms(ClientField field)
{
    // There is no default case, so a compiler that warns about unhandled enumerators can point out
    // a field that was left out.
    switch (field) {
    case ClientField::ignore:
        return {};
    case ClientField::number:
        return words({u"number", u"clientnumber", u"clientno", u"clientnr", u"clientid",
            u"customernumber", u"customerno", u"customerid", u"customernr", u"accountnumber",
            u"kundennummer", u"kundennr", u"kdnr", u"nr", u"no", u"id", u"numero", u"numeroclient",
            u"numerocliente", u"klantnummer", u"codicecliente", u"ref", u"reference"});
    // The choice between this list and that of name affects the import: a filled company cell
    // makes the row an organisation unless its kind cell marks a person, while a name cell alone
    // doesn't settle the kind.
    case ClientField::company:
        return words(
            {u"company", u"companyname", u"organization", u"organisation", u"organizationname",
                u"business", u"businessname", u"firma", u"firmenname", u"unternehmen",
                u"entreprise", u"societe", u"raisonsociale", u"empresa", u"razonsocial", u"bedrijf",
                u"bedrijfsnaam", u"azienda", u"ragionesociale", u"account", u"accountname"});
    case ClientField::name:
        return words({u"name", u"clientname", u"customername", u"fullname", u"displayname",
            u"contactname", u"nom", u"nombre", u"naam", u"nome", u"kunde", u"kundenname", u"client",
            u"customer", u"cliente", u"klant"});
    case ClientField::firstName:
        return words({u"firstname", u"givenname", u"first", u"forename", u"vorname", u"prenom",
            u"nombredepila", u"voornaam", u"nomeproprio"});
    case ClientField::lastName:
        return words({u"lastname", u"surname", u"familyname", u"last", u"nachname", u"familienname",
            u"nomdefamille", u"apellido", u"apellidos", u"achternaam", u"cognome"});
    case ClientField::kind:
        return words(
            {u"type", u"kind", u"clienttype", u"customertype", u"typ", u"kundentyp", u"tipo"});
    case ClientField::email:
        return words({u"email", u"emailaddress", u"mail", u"mailaddress", u"emailadresse",
            u"correo", u"correoelectronico", u"courriel", u"adressemail", u"emailadres", u"posta",
            u"postaelettronica"});
    // Landline and mobile words share one field. In a file with both "phone" and "mobile" columns,
    // ClientImport keeps the leftmost and sets the other to ignore.
    case ClientField::phone:
        return words({u"phone", u"telephone", u"tel", u"phonenumber", u"mobile", u"mobilephone",
            u"cell", u"cellphone", u"telefon", u"telefonnummer", u"handy", u"mobil", u"telefono",
            u"movil", u"telefoon", u"portable", u"cellulare"});
    case ClientField::website:
        return words({u"website", u"web", u"url", u"homepage", u"site", u"siteweb", u"sitioweb",
            u"sitoweb", u"webseite", u"internet"});
    case ClientField::street:
        return words({u"street", u"streetaddress", u"address", u"address1", u"addressline1",
            u"addressline", u"street1", u"billingaddress", u"billingstreet", u"strasse",
            u"strasseundhausnummer", u"anschrift", u"adresse", u"rue", u"calle", u"direccion",
            u"domicilio", u"straat", u"adres", u"indirizzo", u"via"});
    // ClientImport joins this below the street with a line break, so only words for a second
    // address line belong here; "address" and "address1" select street.
    case ClientField::street2:
        return words({u"address2", u"addressline2", u"street2", u"adresszusatz", u"zusatz",
            u"complement", u"complementdadresse"});
    case ClientField::postalCode:
        return words({u"zip", u"zipcode", u"postalcode", u"postcode", u"postcodeplaats", u"plz",
            u"postleitzahl", u"codepostal", u"cp", u"codigopostal", u"cap", u"billingpostalcode",
            u"billingzip", u"pin", u"pincode"});
    case ClientField::city:
        return words({u"city", u"town", u"ort", u"stadt", u"wohnort", u"ville", u"ciudad",
            u"localidad", u"plaats", u"stad", u"woonplaats", u"citta", u"localita", u"comune",
            u"billingcity"});
    case ClientField::state:
        return words({u"state", u"region", u"province", u"county", u"stateprovince", u"bundesland",
            u"kanton", u"provincia", u"provincie", u"departement", u"billingstate"});
    // A matched heading also changes how gaps are filled: ClientImport uses the default country
    // only when no column is mapped to country, not when a mapped cell is empty.
    case ClientField::country:
        return words({u"country", u"countrycode", u"land", u"staat", u"pays", u"pais", u"nazione",
            u"paese", u"billingcountry"});
    case ClientField::vatID:
        return words({u"vat", u"vatid", u"vatnumber", u"vatno", u"vatreg", u"vatregistrationnumber",
            u"ustid", u"ustidnr", u"ustidnummer", u"umsatzsteuerid",
            u"umsatzsteueridentifikationsnummer", u"gstin", u"gst", u"gstno", u"gstnumber", u"tva",
            u"numerotva", u"nif", u"cif", u"nifiva", u"btw", u"btwnummer", u"btwnr", u"partitaiva",
            u"piva", u"uid"});
    case ClientField::taxID:
        return words({u"taxid", u"taxnumber", u"taxno", u"steuernummer", u"stnr", u"tin", u"ein",
            u"pan", u"abn", u"siret", u"siren", u"codicefiscale", u"kvk", u"rfc"});
    case ClientField::currency:
        return words({u"currency", u"currencycode", u"wahrung", u"devise", u"monnaie", u"moneda",
            u"divisa", u"valuta"});
    case ClientField::language:
        return words({u"language", u"lang", u"languagecode", u"sprache", u"langue", u"idioma",
            u"taal", u"lingua"});
    case ClientField::notes:
        return words(
            {u"notes", u"note", u"comment", u"comments", u"remarks", u"memo", u"description",
                u"notizen", u"notiz", u"bemerkung", u"bemerkungen", u"kommentar", u"remarques",
                u"commentaire", u"notas", u"comentarios", u"opmerkingen", u"notitie", u"commenti"});
    }
    return {};
}

// Both directions of the same word lists, filled together so that they agree.
struct Vocabulary
{
    // Indexed by the enumerator's numeric value, so the enumerators must run from 0 without gaps
    // and all be in allClientFields: ignore is 0 and notes is 20, which fits the 21 slots.
    std::array<QStringList, allClientFields.size()> synonyms;
    QHash<QString, ClientField> fieldOfWord;
};

// Built once, on first use from any thread, and read without locks afterwards.
const Vocabulary &vocabulary()
{
    static const Vocabulary table = [] {
        Vocabulary result;
        for (ClientField field : allClientFields) {
            result.synonyms[size_t(field)] = makeSynonyms(field);
            // insert replaces an earlier entry, so a word listed under two fields would select the
            // one that comes later in allClientFields. Keep each word under a single field.
            for (const QString &word : result.synonyms[size_t(field)])
                result.fieldOfWord.insert(word, field);
        }
        return result;
    }();
    return table;
}

} // namespace

QString rawValue(ClientField field)
{
    switch (field) {
    case ClientField::ignore:
        return QStringLiteral("ignore");
    case ClientField::number:
        return QStringLiteral("number");
    case ClientField::company:
        return QStringLiteral("company");
    case ClientField::name:
        return QStringLiteral("name");
    case ClientField::firstName:
        return QStringLiteral("firstName");
    case ClientField::lastName:
        return QStringLiteral("lastName");
    case ClientField::kind:
        return QStringLiteral("kind");
    case ClientField::email:
        return QStringLiteral("email");
    case ClientField::phone:
        return QStringLiteral("phone");
    case ClientField::website:
        return QStringLiteral("website");
    case ClientField::street:
        return QStringLiteral("street");
    case ClientField::street2:
        return QStringLiteral("street2");
    case ClientField::postalCode:
        return QStringLiteral("postalCode");
    case ClientField::city:
        return QStringLiteral("city");
    case ClientField::state:
        return QStringLiteral("state");
    case ClientField::country:
        return QStringLiteral("country");
    case ClientField::vatID:
        return QStringLiteral("vatID");
    case ClientField::taxID:
        return QStringLiteral("taxID");
    case ClientField::currency:
        return QStringLiteral("currency");
    case ClientField::language:
        return QStringLiteral("language");
    case ClientField::notes:
        return QStringLiteral("notes");
    }
    return {};
}

// The comparison is exact and case-sensitive: "postalCode" gives the field, "postalcode" gives
// nullopt. The text "ignore" is a valid value and gives ClientField::ignore, so callers can tell
// it from unknown text.
std::optional<ClientField> clientFieldFromRawValue(QStringView raw)
{
    for (ClientField field : allClientFields) {
        if (raw == rawValue(field))
            return field;
    }
    return std::nullopt;
}

QString title(ClientField field)
{
    // Looked up at each call, so a translator installed later takes effect. Without a translation
    // the English text comes back. The context string must match the one in the translation files.
    const auto tr = [](const char *text) {
        return QCoreApplication::translate("ClientField", text);
    };
    switch (field) {
    case ClientField::ignore:
        return tr("Don't import");
    case ClientField::number:
        return tr("Client number");
    case ClientField::company:
        return tr("Company");
    case ClientField::name:
        return tr("Name");
    case ClientField::firstName:
        return tr("First name");
    case ClientField::lastName:
        return tr("Last name");
    case ClientField::kind:
        return tr("Company or person");
    case ClientField::email:
        return tr("Email");
    case ClientField::phone:
        return tr("Phone");
    case ClientField::website:
        return tr("Website");
    case ClientField::street:
        return tr("Street");
    case ClientField::street2:
        return tr("Street, line 2");
    case ClientField::postalCode:
        return tr("Postal code");
    case ClientField::city:
        return tr("City");
    case ClientField::state:
        return tr("State or region");
    case ClientField::country:
        return tr("Country");
    case ClientField::vatID:
        return tr("VAT ID");
    case ClientField::taxID:
        return tr("Tax number");
    case ClientField::currency:
        return tr("Currency");
    case ClientField::language:
        return tr("Language");
    case ClientField::notes:
        return tr("Notes");
    }
    return {};
}

// The reference points into the static table and stays valid while the program runs. The index
// isn't checked, so the field must be a declared enumerator.
const QStringList &synonyms(ClientField field)
{
    return vocabulary().synonyms[size_t(field)];
}

// No partial matches: the key "address2" gives street2, but "address3" gives ignore. ClientImport
// runs this on the cells of the first row and takes that row as headings as soon as one cell gives
// a field, so each added word also widens what counts as a header row.
ClientField guessClientField(QStringView heading)
{
    const QString key = ImportText::normalized(heading);
    if (key.isEmpty())
        return ClientField::ignore;
    return vocabulary().fieldOfWord.value(key, ClientField::ignore);
}
