/*
 * Holds the table of built-in units with their words in each document language, and the rules for
 * choosing singular or plural and for writing a custom unit's reference. The table is built on the
 * first call to builtIn() and stays unchanged, so pointers into it remain good. Lookup by id walks
 * that same table from the start.
 */
#include "core/values/Units.h"

namespace {

using Words = BuiltInUnit::Words;

// One word for both forms.
Words same(const char16_t *word)
{
    const QString text = QString::fromUtf16(word);
    return {text, text};
}

Words pair(const char16_t *singular, const char16_t *plural)
{
    return {QString::fromUtf16(singular), QString::fromUtf16(plural)};
}

// Builds one table row. The array has a place for each document language, but a row with too few
// entries still compiles and leaves the last languages without words, so a new language needs a
// new entry in every row.
BuiltInUnit unit(const char16_t *id, const char16_t *title, const char16_t *code,
    std::array<Words, allDocumentLanguages.size()> names)
{
    return {QString::fromUtf16(id), QString::fromUtf16(title), QString::fromUtf16(code),
        std::move(names)};
}

// Columns: en, de, fr, es, nl, it (the order of DocumentLanguage).
QList<BuiltInUnit> makeUnitTable()
{
    // Row order is the order pickers show. The ids are what references store, so changing one
    // would leave existing references unresolved. The title is separate from the translated words:
    // "Kilometers (km)" is shown in a picker, while "km" is the word for a quantity.
    return {
        unit(u"hour", u"Hours", u"HUR",
            {pair(u"hour", u"hours"), pair(u"Stunde", u"Stunden"), pair(u"heure", u"heures"),
                pair(u"hora", u"horas"), same(u"uur"), pair(u"ora", u"ore")}),
        unit(u"day", u"Days", u"DAY",
            {pair(u"day", u"days"), pair(u"Tag", u"Tage"), pair(u"jour", u"jours"),
                pair(u"día", u"días"), pair(u"dag", u"dagen"), pair(u"giorno", u"giorni")}),
        unit(u"week", u"Weeks", u"WEE",
            {pair(u"week", u"weeks"), pair(u"Woche", u"Wochen"), pair(u"semaine", u"semaines"),
                pair(u"semana", u"semanas"), pair(u"week", u"weken"),
                pair(u"settimana", u"settimane")}),
        unit(u"month", u"Months", u"MON",
            {pair(u"month", u"months"), pair(u"Monat", u"Monate"), same(u"mois"),
                pair(u"mes", u"meses"), pair(u"maand", u"maanden"), pair(u"mese", u"mesi")}),
        unit(u"year", u"Years", u"ANN",
            {pair(u"year", u"years"), pair(u"Jahr", u"Jahre"), pair(u"an", u"ans"),
                pair(u"año", u"años"), same(u"jaar"), pair(u"anno", u"anni")}),
        unit(u"minute", u"Minutes", u"MIN",
            {pair(u"minute", u"minutes"), pair(u"Minute", u"Minuten"), pair(u"minute", u"minutes"),
                pair(u"minuto", u"minutos"), pair(u"minuut", u"minuten"),
                pair(u"minuto", u"minuti")}),
        unit(u"piece", u"Pieces", u"H87",
            {pair(u"piece", u"pieces"), same(u"Stück"), pair(u"pièce", u"pièces"),
                pair(u"pieza", u"piezas"), pair(u"stuk", u"stuks"), pair(u"pezzo", u"pezzi")}),
        unit(u"flatRate", u"Flat rate", u"LS",
            {same(u"flat rate"), same(u"Pauschale"), same(u"forfait"), same(u"tarifa fija"),
                same(u"vast bedrag"), same(u"forfait")}),
        unit(u"page", u"Pages", u"ZP",
            {pair(u"page", u"pages"), pair(u"Seite", u"Seiten"), pair(u"page", u"pages"),
                pair(u"página", u"páginas"), pair(u"pagina", u"pagina's"),
                pair(u"pagina", u"pagine")}),
        unit(u"word", u"Words", u"C62",
            {pair(u"word", u"words"), pair(u"Wort", u"Wörter"), pair(u"mot", u"mots"),
                pair(u"palabra", u"palabras"), pair(u"woord", u"woorden"),
                pair(u"parola", u"parole")}),
        unit(u"km", u"Kilometers (km)", u"KMT",
            {same(u"km"), same(u"km"), same(u"km"), same(u"km"), same(u"km"), same(u"km")}),
        unit(u"kg", u"Kilograms (kg)", u"KGM",
            {same(u"kg"), same(u"kg"), same(u"kg"), same(u"kg"), same(u"kg"), same(u"kg")}),
        unit(u"m", u"Meters (m)", u"MTR",
            {same(u"m"), same(u"m"), same(u"m"), same(u"m"), same(u"m"), same(u"m")}),
        unit(u"m2", u"Square meters (m²)", u"MTK",
            {same(u"m²"), same(u"m²"), same(u"m²"), same(u"m²"), same(u"m²"), same(u"m²")}),
        unit(u"l", u"Liters (l)", u"LTR",
            {same(u"l"), same(u"l"), same(u"l"), same(u"l"), same(u"l"), same(u"l")}),
    };
}

} // namespace

const QList<BuiltInUnit> &Units::builtIn()
{
    // Initialized once, even with several threads calling. Since the list is const it never
    // reallocates, which the pointers returned by the lookup below depend on.
    static const QList<BuiltInUnit> table = makeUnitTable();
    return table;
}

const BuiltInUnit *Units::builtIn(QStringView id)
{
    for (const BuiltInUnit &unit : builtIn()) {
        // The comparison is case-sensitive, and since no row has an empty id, an empty reference
        // gives null.
        if (unit.id == id)
            return &unit;
    }
    return nullptr;
}

bool Units::takesSingular(int64_t quantityThousandths, DocumentLanguage language)
{
    // Unsigned negation keeps the smallest 64-bit value defined (it takes the plural).
    const uint64_t magnitude = quantityThousandths < 0
        ? 0 - static_cast<uint64_t>(quantityThousandths)
        : static_cast<uint64_t>(quantityThousandths);
    // In thousandths, 0, 1500 and 1999 take the singular in French and 2000 takes the plural. The
    // sign was dropped above, so -1500 is singular as well.
    if (language == DocumentLanguage::french)
        return magnitude < 2000;
    // Only 1000 and -1000 qualify; 0, 500 and 1500 take the plural.
    return magnitude == 1000;
}

QString Units::customUnitID(const QUuid &id)
{
    // QUuid writes its hex digits in lower case. Only the UUID is upper-cased, not the prefix,
    // because UnitLibrary looks for "custom:" in lower case and compares the whole reference
    // exactly. A change to this form would stop stored references from matching.
    return QStringLiteral("custom:") + id.toString(QUuid::WithoutBraces).toUpper();
}
