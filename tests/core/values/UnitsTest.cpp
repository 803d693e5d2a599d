/*
 * Pins the table of built-in units, the rule that picks singular or plural, and the form of a
 * reference to a custom unit. The expected table is walked in step with Units::builtIn, and each
 * unit found there is looked up again by its id. The grammar rule has its own table of quantities
 * in thousandths, reaching down to the smallest 64-bit value.
 */
#include "core/values/Units.h"

#include <gtest/gtest.h>

namespace {

// Table rows print as their name.
using ::PrintTo;

struct UnitsRow
{
    const char16_t *id;
    const char16_t *title;
    const char16_t *code;
    // en, de, fr, es, nl, it: "singular/plural", or one word for both.
    std::array<const char16_t *, 6> words;
};

// Rows must stand in the order in which Units::builtIn lists the units, because they are compared
// by position.
const UnitsRow kUnitsRows[] = {
    {u"hour", u"Hours", u"HUR",
        {u"hour/hours", u"Stunde/Stunden", u"heure/heures", u"hora/horas", u"uur", u"ora/ore"}},
    {u"day", u"Days", u"DAY",
        {u"day/days", u"Tag/Tage", u"jour/jours", u"día/días", u"dag/dagen", u"giorno/giorni"}},
    {u"week", u"Weeks", u"WEE",
        {u"week/weeks", u"Woche/Wochen", u"semaine/semaines", u"semana/semanas", u"week/weken",
            u"settimana/settimane"}},
    {u"month", u"Months", u"MON",
        {u"month/months", u"Monat/Monate", u"mois", u"mes/meses", u"maand/maanden", u"mese/mesi"}},
    {u"year", u"Years", u"ANN",
        {u"year/years", u"Jahr/Jahre", u"an/ans", u"año/años", u"jaar", u"anno/anni"}},
    {u"minute", u"Minutes", u"MIN",
        {u"minute/minutes", u"Minute/Minuten", u"minute/minutes", u"minuto/minutos",
            u"minuut/minuten", u"minuto/minuti"}},
    {u"piece", u"Pieces", u"H87",
        {u"piece/pieces", u"Stück", u"pièce/pièces", u"pieza/piezas", u"stuk/stuks",
            u"pezzo/pezzi"}},
    {u"flatRate", u"Flat rate", u"LS",
        {u"flat rate", u"Pauschale", u"forfait", u"tarifa fija", u"vast bedrag", u"forfait"}},
    {u"page", u"Pages", u"ZP",
        {u"page/pages", u"Seite/Seiten", u"page/pages", u"página/páginas", u"pagina/pagina's",
            u"pagina/pagine"}},
    {u"word", u"Words", u"C62",
        {u"word/words", u"Wort/Wörter", u"mot/mots", u"palabra/palabras", u"woord/woorden",
            u"parola/parole"}},
    {u"km", u"Kilometers (km)", u"KMT", {u"km", u"km", u"km", u"km", u"km", u"km"}},
    {u"kg", u"Kilograms (kg)", u"KGM", {u"kg", u"kg", u"kg", u"kg", u"kg", u"kg"}},
    {u"m", u"Meters (m)", u"MTR", {u"m", u"m", u"m", u"m", u"m", u"m"}},
    {u"m2", u"Square meters (m²)", u"MTK", {u"m²", u"m²", u"m²", u"m²", u"m²", u"m²"}},
    {u"l", u"Liters (l)", u"LTR", {u"l", u"l", u"l", u"l", u"l", u"l"}},
};

TEST(Units, built_in_table_in_every_language)
{
    const QList<BuiltInUnit> &units = Units::builtIn();
    // Ends the test on a mismatch, since the loop uses positions in units to index the rows. The
    // cast makes both sides signed.
    ASSERT_EQ(units.size(), qsizetype(std::size(kUnitsRows)));

    for (qsizetype i = 0; i < units.size(); ++i) {
        const UnitsRow &row = kUnitsRows[i];
        const BuiltInUnit &unit = units[i];
        // Puts the unit id into every failure message of this pass, as the checks below do not
        // name the unit themselves.
        SCOPED_TRACE(QString::fromUtf16(row.id).toStdString());
        EXPECT_EQ(unit.id, QString::fromUtf16(row.id));
        EXPECT_EQ(unit.title, QString::fromUtf16(row.title));
        EXPECT_EQ(unit.code, QString::fromUtf16(row.code));
        // Compares addresses, not contents: the lookup has to point at the element in the list
        // itself, and builtIn() has to hand out the same list on each call.
        EXPECT_EQ(Units::builtIn(unit.id), &unit);
        for (DocumentLanguage language : allDocumentLanguages) {
            // The value of the language picks the column, so the columns must follow the order of
            // the enum, and a further language needs a further column. hour/hours splits into two
            // words; uur has no slash and stays one piece, so first() and last() both return it.
            const QStringList words = QString::fromUtf16(row.words[size_t(language)]).split(u'/');
            EXPECT_EQ(unit.singular(language), words.first()) << rawValue(language).toStdString();
            EXPECT_EQ(unit.plural(language), words.last()) << rawValue(language).toStdString();
        }
    }
}

TEST(Units, finds_built_in_units_by_exact_id_only)
{
    // Near misses, such as another letter case, a plural or a unit code, give a null pointer, so
    // callers have to test the result before using it.
    for (const char16_t *id : {u"Hour", u"hours", u"", u"HUR", u"flatrate", u"custom:"})
        EXPECT_EQ(Units::builtIn(QString::fromUtf16(id)), nullptr);
}

struct SingularRow
{
    const char *name;
    int64_t quantityThousandths;
    DocumentLanguage language;
    bool singular;
};

// The sign does not matter: -1000 is singular in German as 1000 is. In the German, English and
// Italian rows only exactly one is singular, so 500 and 1001 take the plural. French is singular
// for anything below two, zero included, and turns plural at 2000. The smallest value has no
// positive counterpart in 64 bits, so taking its absolute value in that type would overflow; it
// has to come out plural.
const SingularRow kSingularRows[] = {
    {"de_one", 1000, DocumentLanguage::german, true},
    {"de_two", 2000, DocumentLanguage::german, false},
    {"de_zero", 0, DocumentLanguage::german, false},
    {"de_minus_one", -1000, DocumentLanguage::german, true},
    {"de_half", 500, DocumentLanguage::german, false},
    {"de_one_and_a_half", 1500, DocumentLanguage::german, false},
    {"en_one_thousandth_over", 1001, DocumentLanguage::english, false},
    {"it_one", 1000, DocumentLanguage::italian, true},
    {"fr_zero", 0, DocumentLanguage::french, true},
    {"fr_one", 1000, DocumentLanguage::french, true},
    {"fr_one_and_a_half", 1500, DocumentLanguage::french, true},
    {"fr_just_below_two", 1999, DocumentLanguage::french, true},
    {"fr_two", 2000, DocumentLanguage::french, false},
    {"fr_minus_one_and_a_half", -1500, DocumentLanguage::french, true},
    {"fr_minus_two", -2000, DocumentLanguage::french, false},
    {"fr_smallest_value", std::numeric_limits<int64_t>::min(), DocumentLanguage::french, false},
    {"en_smallest_value", std::numeric_limits<int64_t>::min(), DocumentLanguage::english, false},
};

class TakesSingular : public ::testing::TestWithParam<SingularRow>
{
};

TEST_P(TakesSingular, follows_the_language_rule)
{
    const SingularRow &row = GetParam();

    EXPECT_EQ(Units::takesSingular(row.quantityThousandths, row.language), row.singular);
}

INSTANTIATE_TEST_SUITE_P(Table, TakesSingular, ::testing::ValuesIn(kSingularRows),
    [](const auto &info) { return std::string(info.param.name); });

TEST(Units, custom_unit_reference_is_the_upper_case_uuid)
{
    // QUuid accepts the braces and lower case on input, but the reference carries neither. Its
    // exact form matters, because UnitLibrary finds no custom unit for a lower-case reference.
    const QUuid id(QStringLiteral("{3f2504e0-4f89-41d3-9a0c-0305e82c3301}"));

    EXPECT_EQ(Units::customUnitID(id), u"custom:3F2504E0-4F89-41D3-9A0C-0305E82C3301");
    // A null id still gives a full reference and not empty text, which would mean no unit at all.
    EXPECT_EQ(Units::customUnitID(QUuid()), u"custom:00000000-0000-0000-0000-000000000000");
}

} // namespace
