/*
 * Holds the sample translation to a second copy of its texts, nine rows in six languages.
 * `translateSample` is given a document and a target language but no source, so it has to
 * recognise each text by its wording. The tests therefore try every pair of source and target, run
 * translations one after another and feed it near misses. Two helpers lay out a document and the
 * table as lists in the same order, so one comparison covers intro, closing text, lines and fees.
 */
#include "app/sample/SampleRendering.h"

#include "core/model/Fee.h"
#include "core/model/LineItem.h"
#include "tests/app/sample/SampleTesting.h"

#include <QSet>

using SampleRendering::Variant;

namespace {

// The nine sample texts in english, german, french, spanish, dutch and italian, written out
// here once more so that a changed letter in the app's table shows.
const char *const expectedTexts[9][6] = {
    {"Thank you for the great collaboration. As agreed, I'm billing:",
        "Vielen Dank für die gute Zusammenarbeit. Wie vereinbart berechne ich:",
        "Merci pour cette belle collaboration. Comme convenu, je facture :",
        "Gracias por la gran colaboración. Según lo acordado, facturo:",
        "Bedankt voor de fijne samenwerking. Zoals afgesproken breng ik in rekening:",
        "Grazie per l'ottima collaborazione. Come concordato, fatturo:"},
    {"Questions? Just reply to this email.\n- Payment by bank transfer\n- **Please** quote the "
     "invoice number",
        "Fragen? Antworten Sie einfach auf diese E-Mail.\n- Zahlung per Überweisung\n- **Bitte** "
        "geben Sie die Rechnungsnummer an",
        "Des questions ? Répondez simplement à cet e-mail.\n- Paiement par virement\n- **Merci** "
        "d'indiquer le numéro de facture",
        "¿Preguntas? Responda a este correo.\n- Pago por transferencia\n- **Indique** el número "
        "de factura",
        "Vragen? Beantwoord gewoon deze e-mail.\n- Betaling per overschrijving\n- **Vermeld** het "
        "factuurnummer",
        "Domande? Rispondi pure a questa e-mail.\n- Pagamento con bonifico\n- **Indica** il "
        "numero di fattura"},
    {"Brand workshop", "Marken-Workshop", "Atelier de marque", "Taller de marca", "Merkworkshop",
        "Workshop di brand"},
    {"Two half-day sessions with the founding team",
        "Zwei halbtägige Termine mit dem Gründungsteam",
        "Deux demi-journées avec l'équipe fondatrice", "Dos medias jornadas con el equipo fundador",
        "Twee halve dagen met het oprichtersteam", "Due mezze giornate con il team fondatore"},
    {"Workshop preparation", "Workshop-Vorbereitung", "Préparation de l'atelier",
        "Preparación del taller", "Voorbereiding workshop", "Preparazione del workshop"},
    {"Logo design", "Logo-Design", "Création du logo", "Diseño del logotipo", "Logo-ontwerp",
        "Design del logo"},
    {"- Three concepts\n- **Two** rounds of changes", "- Drei Entwürfe\n- **Zwei** Korrekturrunden",
        "- Trois concepts\n- **Deux** séries de corrections",
        "- Tres conceptos\n- **Dos** rondas de cambios",
        "- Drie concepten\n- **Twee** correctierondes",
        "- Tre concept\n- **Due** giri di modifiche"},
    {"Design iteration 2", "Designrunde 2", "Itération 2", "Iteración de diseño 2",
        "Ontwerpronde 2", "Iterazione di design 2"},
    {"Travel", "Anfahrt", "Déplacement", "Desplazamiento", "Reiskosten", "Trasferta"},
};

// The language's number is the column, so DocumentLanguage has to keep the table's order, from
// english = 0 to italian = 5. Another order would pair texts with the wrong language.
QString translationOf(int row, DocumentLanguage language)
{
    return QString::fromUtf8(expectedTexts[row][static_cast<int>(language)]);
}

// The sample's texts in the order the translation visits them: intro, closing text, each
// line's title and details in print order, the fee's title.
QStringList sampleTexts(const Document &document)
{
    // A line without details still adds an empty entry, so each line takes two places and the
    // texts after it keep their position.
    QStringList texts {document.introText(), document.outroText()};
    for (const LineItem *line : document.linesInOrder())
        texts << line->title() << line->details();
    for (const Fee *fee : document.sortedFees())
        texts << fee->title();
    return texts;
}

// The sample of four lines as it reads in `language`.
QStringList sampleIn(DocumentLanguage language)
{
    // Thirteen entries: intro, closing text, five pairs of title and details, and the fee. "Design
    // iteration 3" has no row in the table, so it reads the same in every language.
    return {translationOf(0, language), translationOf(1, language), translationOf(2, language),
        translationOf(3, language), translationOf(4, language), QString(),
        translationOf(5, language), translationOf(6, language), translationOf(7, language),
        QString(), QStringLiteral("Design iteration 3"), QString(), translationOf(8, language)};
}

class SampleTranslationTest : public ::testing::Test, public SampleStore
{
};

} // namespace

// Six sources times six targets make 36 pairs, among them those where both are the same and the
// text must stay. All nine rows go in as line titles, even the intro and the closing text, so
// recognising a text must not depend on the field it stands in.
TEST_F(SampleTranslationTest, the_54_texts_are_distinct_and_each_reaches_every_language)
{
    QSet<QString> distinct;
    for (DocumentLanguage language : allDocumentLanguages) {
        for (int row = 0; row < 9; ++row)
            distinct.insert(translationOf(row, language));
    }
    // 9 * 6 = 54. A wording shared by two rows would leave open which row it stands for, and the
    // set would come out smaller.
    EXPECT_EQ(distinct.size(), 54);

    for (DocumentLanguage from : allDocumentLanguages) {
        for (DocumentLanguage to : allDocumentLanguages) {
            Document *document = context->insertNew<Document>();
            QList<LineItem *> lines;
            for (int row = 0; row < 9; ++row) {
                LineItem *line = context->insertNew<LineItem>();
                line->setSortIndex(row);
                line->setTitle(translationOf(row, from));
                // The translation is handed only the document, so it reaches a line through this
                // link.
                line->setDocument(document);
                lines.append(line);
            }

            SampleRendering::translateSample(*document, to);

            for (int row = 0; row < 9; ++row) {
                EXPECT_EQ(lines.at(row)->title(), translationOf(row, to))
                    << "from " << qPrintable(rawValue(from)) << " to " << qPrintable(rawValue(to));
            }
            // Takes the document away again, so documents don't pile up over the 36 pairs.
            context->deleteObject(document);
        }
    }
}

// Each step starts from the result of the one before: French has to be found from the German
// wording, and English from the French.
TEST_F(SampleTranslationTest, german_then_french_gives_french_and_english_restores_the_sample)
{
    Document *invoice
        = SampleRendering::makeSample(*business, context, 4, Variant::german, now, calendar);
    ASSERT_NE(invoice, nullptr);
    // The builder writes English texts even for the german variant, and this is the state the last
    // step must bring back.
    ASSERT_EQ(sampleTexts(*invoice), sampleIn(DocumentLanguage::english));
    const DocumentLanguage language = invoice->language();

    SampleRendering::translateSample(*invoice, DocumentLanguage::german);
    EXPECT_EQ(sampleTexts(*invoice), sampleIn(DocumentLanguage::german));
    SampleRendering::translateSample(*invoice, DocumentLanguage::french);
    EXPECT_EQ(sampleTexts(*invoice), sampleIn(DocumentLanguage::french));
    SampleRendering::translateSample(*invoice, DocumentLanguage::english);
    EXPECT_EQ(sampleTexts(*invoice), sampleIn(DocumentLanguage::english));

    // Only the wording changes; the document's own language setting is left alone.
    EXPECT_EQ(invoice->language(), language);
}

// Only a whole, exact text is translated: a trailing space, a small first letter or another number
// is enough to leave it as it is, and an empty text stays empty.
TEST_F(SampleTranslationTest, texts_outside_the_table_stay)
{
    const QStringList texts {QStringLiteral("Hello"), QStringLiteral("Travel "),
        QStringLiteral("travel"), QStringLiteral("Design iteration 12"), QString()};
    for (const QString &text : texts) {
        Document *document = context->insertNew<Document>();
        document->setIntroText(text);

        SampleRendering::translateSample(*document, DocumentLanguage::italian);

        EXPECT_EQ(document->introText(), text);
    }
}
