#include "ui/pdf/PDFExport.h"

#include "PdfInspection.h"
#include "PdfTesting.h"

#include "core/model/Client.h"
#include "core/model/Document.h"
#include "core/model/LineItem.h"
#include "tests/core/print/PrintTesting.h"
#include "ui/pdf/PDFRenderer.h"

#include <QDir>
#include <QFile>
#include <QProcess>
#include <QRegularExpression>
#include <QTemporaryFile>

#include <gtest/gtest.h>

#include <algorithm>

namespace {

// A direction mark, or a right-to-left letter, in every printed field of an invoice.
struct DirectionRow
{
    const char *name;
    QString mark;
    // A mark goes at the end of every field, where nothing of the field follows it; a letter
    // at the start, where it gives the field its direction.
    bool isLetter = false;
};

void PrintTo(const DirectionRow &row, std::ostream *out)
{
    *out << row.name;
}

const DirectionRow kMarks[] = {
    {"right_to_left_override", QStringLiteral("\u202e")},
    {"right_to_left_embedding", QStringLiteral("\u202b")},
    {"left_to_right_override", QStringLiteral("\u202d")},
    {"left_to_right_embedding", QStringLiteral("\u202a")},
    {"right_to_left_isolate_left_open", QStringLiteral("\u2067")},
    {"an_isolate_end_then_an_override", QStringLiteral("\u2069\u202e")},
    {"arabic_letter", QStringLiteral("\u0627"), true},
    {"hebrew_paseq", QStringLiteral("\u05c0"), true},
};

// The page's text as pdftotext reads it in drawing order, without direction marks, each run of
// white space one space.
QString printedText(const QByteArray &pdf)
{
    QTemporaryFile file;
    if (!file.open() || file.write(pdf) != pdf.size() || !file.flush())
        return {};
    QProcess reader;
    // In the order the page draws its text, left to right along each line: pdftotext's own
    // reading order splits words at the marks' empty glyphs.
    reader.start(QStringLiteral("pdftotext"),
        {QStringLiteral("-raw"), file.fileName(), QStringLiteral("-")});
    if (!reader.waitForFinished(30000) || reader.exitCode() != 0)
        return {};
    // The engine writes the direction marks into the page's text too; they print nothing.
    static const QRegularExpression marks(
        QStringLiteral("[\u061c\u200e\u200f\u202a-\u202e\u2066-\u2069]"));
    return QString::fromUtf8(reader.readAllStandardOutput())
        .remove(marks)
        .replace(QRegularExpression(QStringLiteral("\\s+")), QStringLiteral(" "));
}

// Kept to be looked at, as pictures of screens are, when QUILLMOOR_SHOTS_DIR is set.
void keep(const QByteArray &pdf, const QString &name)
{
    const QString folder = qEnvironmentVariable("QUILLMOOR_SHOTS_DIR");
    if (folder.isEmpty())
        return;
    QFile kept(QDir(folder).filePath(QStringLiteral("printed-direction-%1.pdf").arg(name)));
    if (kept.open(QIODevice::WriteOnly))
        kept.write(pdf);
}

class PrintedDirection : public ::testing::TestWithParam<DirectionRow>
{
protected:
    static PDFRenderer &renderer()
    {
        static PDFRenderer instance;
        return instance;
    }

    // An invoice in the window-envelope layout (the default design), whose sender line sets
    // the business's name and address on one line, with the row's mark in each field.
    QByteArray printed(const DirectionRow &row)
    {
        const auto marked = [&row](const char *text) {
            return row.isLetter ? row.mark + QString::fromUtf8(text)
                                : QString::fromUtf8(text) + row.mark;
        };
        Business &business = store.business();
        business.setName(marked("Studio Brell"));
        business.setAddressLine(marked("Hauptstrasse 5"));
        business.setPostalCode(marked("10115"));
        business.setCity(marked("Berlin"));
        business.setCountryCode(QStringLiteral("DE"));
        business.setVatID(marked("DE123456789"));
        business.setTaxID(marked("12/345/67890"));
        auto *client = store.insert<Client>();
        client->setName(marked("Acme GmbH"));
        client->setAddressLine(marked("Ring 1") + QStringLiteral("\n") + marked("Hof 2"));
        client->setPostalCode(marked("20095"));
        client->setCity(marked("Hamburg"));
        client->setCountryCode(QStringLiteral("DE"));
        auto *document = store.insert<Document>();
        document->setLanguageCode(QStringLiteral("en"));
        document->setNumber(marked("INV-7"));
        document->setIssueDate(PrintStore::day(2025, 1, 15));
        document->setClient(client);
        document->setIntroText(marked("Thank you") + QStringLiteral("\n") + marked("for the order"));
        auto *line = store.insert<LineItem>();
        line->setTitle(marked("Design work"));
        line->setDetails(marked("First round") + QStringLiteral("\n") + marked("Second round"));
        line->setQuantityThousandths(2000);
        line->setUnitPriceMinorUnits(10000);
        line->setDocument(document);
        const auto outcome = PdfTesting::await(PDFExport::render(*document, business, renderer()));
        return outcome.value.value_or(QByteArray());
    }

    PrintStore store;
};

} // namespace

// A mark left open at the end of a field ends with it, and a right-to-left letter takes no
// word beside it along: every field, and the page's own words between them, print in order.
TEST_P(PrintedDirection, a_field_never_reorders_the_text_beside_it)
{
    const DirectionRow &row = GetParam();
    // A field as it prints, drawn left to right: a mark prints nothing; a field led by a
    // right-to-left letter reads from the right, its left-to-right words left of the letter.
    const auto field = [&row](const char *text) {
        return QString::fromUtf8(text) + (row.isLetter ? row.mark : QString());
    };

    const QByteArray pdf = printed(row);

    ASSERT_FALSE(pdf.isEmpty());
    keep(pdf, QString::fromUtf8(row.name));
    const QString text = printedText(pdf);
    ASSERT_FALSE(text.isEmpty());
    const std::pair<const char *, QString> expected[] = {
        {"sender line", field("Studio Brell") + QStringLiteral(" \u00b7 ") + field("Hauptstrasse 5") + QStringLiteral(" \u00b7 ")
                + field("10115") + QLatin1Char(' ') + field("Berlin")},
        {"client's name", field("Acme GmbH")},
        {"client's street", field("Ring 1") + QLatin1Char(' ') + field("Hof 2")},
        {"client's postal code and city", field("20095") + QLatin1Char(' ') + field("Hamburg")},
        {"number", QStringLiteral("Number ") + field("INV-7")},
        {"intro", field("Thank you") + QLatin1Char(' ') + field("for the order")},
        {"item", field("Design work") + QLatin1Char(' ') + field("First round") + QLatin1Char(' ') + field("Second round")},
        {"tax IDs", QStringLiteral("VAT ID: ") + field("DE123456789") + QStringLiteral(" \u00b7 Tax number: ")
                + field("12/345/67890")},
    };
    for (const auto &[what, printedAs] : expected)
        EXPECT_TRUE(text.contains(printedAs)) << what << ": " << printedAs.toStdString()
                                              << "\nin: " << text.toStdString();
}

INSTANTIATE_TEST_SUITE_P(Table, PrintedDirection, ::testing::ValuesIn(kMarks),
    [](const auto &info) { return std::string(info.param.name); });


// Words in right-to-left letters as the page draws them, left to right: the last word first.
QString drawn(const QString &rightToLeft)
{
    QStringList words = rightToLeft.split(u' ');
    std::reverse(words.begin(), words.end());
    return words.join(u' ');
}

// Names in right-to-left letters print as written, and the numbers beside them keep their
// places: the street number after the business's name on the sender line, the postal code
// after an American client's city.
TEST_F(PrintedDirection, right_to_left_names_print_as_written_in_their_places)
{
    const QString businessName = QStringLiteral("\u0634\u0631\u0643\u0629 \u0627\u0644\u0646\u0648\u0631");
    const QString clientName = QStringLiteral("\u05d3\u05e0\u05d9 \u05dc\u05d5\u05d9");
    const QString clientCity = QStringLiteral("\u05d9\u05e8\u05d5\u05e9\u05dc\u05d9\u05dd");
    Business &business = store.business();
    business.setName(businessName);
    business.setAddressLine(QStringLiteral("5 Main Street"));
    business.setPostalCode(QStringLiteral("10115"));
    business.setCity(QStringLiteral("Berlin"));
    business.setCountryCode(QStringLiteral("DE"));
    auto *client = store.insert<Client>();
    client->setName(clientName);
    client->setAddressLine(QStringLiteral("12 Ocean Drive"));
    client->setPostalCode(QStringLiteral("90210"));
    client->setCity(clientCity);
    client->setCountryCode(QStringLiteral("US"));
    auto *document = store.insert<Document>();
    document->setLanguageCode(QStringLiteral("en"));
    document->setNumber(QStringLiteral("INV-7"));
    document->setIssueDate(PrintStore::day(2025, 1, 15));
    document->setClient(client);

    const auto outcome = PdfTesting::await(PDFExport::render(*document, business, renderer()));

    ASSERT_TRUE(outcome.value) << outcome.failure.toStdString();
    keep(*outcome.value, QStringLiteral("right_to_left_names"));
    const QString text = printedText(*outcome.value);
    const std::pair<const char *, QString> expected[] = {
        {"sender line", drawn(businessName) + QStringLiteral(" \u00b7 5 Main Street \u00b7 10115 Berlin")},
        {"seller", drawn(businessName) + QStringLiteral(" 5 Main Street 10115 Berlin")},
        {"buyer", drawn(clientName) + QStringLiteral(" 12 Ocean Drive ") + drawn(clientCity)
                + QStringLiteral(" 90210 United States")},
    };
    for (const auto &[what, printedAs] : expected)
        EXPECT_TRUE(text.contains(printedAs)) << what << ": " << printedAs.toStdString()
                                              << "\nin: " << text.toStdString();
}
