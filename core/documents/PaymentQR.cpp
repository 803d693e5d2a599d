#include "core/documents/PaymentQR.h"

#include "core/documents/DocumentTotals.h"
#include "core/model/Business.h"
#include "core/model/Document.h"
#include "core/values/Graphemes.h"
#include "core/values/TextTrim.h"
#include "core/values/Validation.h"

#include <QBuffer>
#include <QImage>
#include <QUrl>

#include <qrencode.h>

#include <cmath>
#include <cstdio>
#include <memory>

namespace PaymentQR {

namespace {

// Payment apps reject or misread codes beyond this; it also bounds memory.
constexpr int kMaxImageSide = 8192;
constexpr int kQuietZoneModules = 4;

// Line breaks, paragraph separators and control characters become spaces, so
// that free text cannot start a new field of a line-based payload.
QString flattened(const QString &text)
{
    QString result = text;
    for (QChar &c : result) {
        const QChar::Category category = c.category();
        if (category == QChar::Other_Control || category == QChar::Separator_Line
            || category == QChar::Separator_Paragraph)
            c = QLatin1Char(' ');
    }
    return result;
}

// The EPC guideline's limits: characters are code points, and the whole text of the code at
// most 331 bytes, beyond which banking apps may refuse it.
constexpr qsizetype kMaxNameCodePoints = 70;
constexpr qsizetype kMaxRemittanceCodePoints = 140;
constexpr qsizetype kMaxEpcBytes = 331;

struct Cut
{
    QString text;
    qsizetype bytes = 0;
};

// The longest run of whole user-perceived characters from the start of `text` within both
// limits; no character is ever split.
Cut leftWithin(const QString &text, qsizetype maxCodePoints, qsizetype maxBytes)
{
    Cut result;
    qsizetype codePoints = 0;
    qsizetype end = 0;
    for (const QString &character : Graphemes::split(text)) {
        const qsizetype points = character.toUcs4().size();
        const qsizetype bytes = character.toUtf8().size();
        if (codePoints + points > maxCodePoints || result.bytes + bytes > maxBytes)
            break;
        codePoints += points;
        result.bytes += bytes;
        end += character.size();
    }
    result.text = text.left(end);
    return result;
}

QString amountText(int64_t minorUnits)
{
    char buffer[32];
    std::snprintf(buffer, sizeof buffer, "%lld.%02lld", static_cast<long long>(minorUnits / 100),
        static_cast<long long>(minorUnits % 100));
    return QString::fromLatin1(buffer);
}

// Percent-encodes a query value: everything but letters, digits, "-._~" and
// the sub-delimiters that cannot end a value; "&", "=", "#", "+" and "%"
// are always encoded.
QString queryValue(const QString &value)
{
    return QString::fromLatin1(QUrl::toPercentEncoding(value, "!$'()*,/:;?@"));
}

struct QRcodeDeleter
{
    void operator()(QRcode *code) const { QRcode_free(code); }
};

} // namespace

std::optional<QString> payload(
    const Document &document, const Business &business, std::optional<int64_t> amountMinorUnits)
{
    // An unknown stored kind reads as an invoice.
    if (!document.acceptsPayments())
        return std::nullopt;
    const int64_t amount
        = amountMinorUnits ? *amountMinorUnits : DocumentTotals::calculate(document).total;
    const Payee payee {business.accountHolder(), business.name(), business.iban(), business.bic(),
        business.upiID()};
    return invoicePayload(document.currencyCode(), document.number(), payee, amount);
}

std::optional<QString> invoicePayload(const QString &currencyCode, const QString &documentNumber,
    const Payee &payee, int64_t amountMinorUnits)
{
    // An account holder of only spaces still wins and then trims to nothing.
    const QString name = payee.accountHolder.isEmpty() ? payee.name : payee.accountHolder;
    if (currencyCode == QLatin1String("EUR"))
        return epcPayload(
            name, payee.iban, payee.bic, Money(amountMinorUnits, currencyCode), documentNumber);
    if (currencyCode == QLatin1String("INR"))
        return upiPayload(payee.upiID, name, Money(amountMinorUnits, currencyCode), documentNumber);
    return std::nullopt;
}

std::optional<QString> epcPayload(const QString &name, const QString &iban, const QString &bic,
    const Money &amount, const QString &reference)
{
    const QString compactIBAN = Validation::compactIBAN(iban);
    // Composed form, so that "é" counts and weighs as one code point however it was typed.
    const QString payeeName = TextTrim::whiteSpaceAndLineBreaks(
        flattened(name.normalized(QString::NormalizationForm_C)));
    if (amount.currencyCode != QLatin1String("EUR"))
        return std::nullopt;
    if (amount.minorUnits <= 0 || amount.minorUnits >= 100'000'000'000)
        return std::nullopt;
    if (!Validation::isValidIBAN(compactIBAN) || payeeName.isEmpty())
        return std::nullopt;
    // The compact form is the one the check read.
    const QString bicLine = Validation::isValidBIC(bic) ? Validation::compactIBAN(bic) : QString();

    QStringList lines = {
        QStringLiteral("BCD"),
        QStringLiteral("002"),
        QStringLiteral("1"),
        QStringLiteral("SCT"),
        bicLine,
        QString(),
        compactIBAN,
        QStringLiteral("EUR") + amountText(amount.minorUnits),
        QString(),
        QString(),
        QString(),
    };
    // What the name and the remittance text may weigh together; the remittance text gives way
    // first, the name only when it alone is too heavy.
    const qsizetype room = kMaxEpcBytes - lines.join(QLatin1Char('\n')).toUtf8().size();
    const QString remittance = flattened(reference.normalized(QString::NormalizationForm_C));
    const Cut nameCut = leftWithin(payeeName, kMaxNameCodePoints, room);
    const Cut remittanceCut
        = leftWithin(remittance, kMaxRemittanceCodePoints, room - nameCut.bytes);
    // A single character heavier than the whole room leaves no name to pay.
    if (nameCut.text.isEmpty())
        return std::nullopt;
    lines[5] = nameCut.text;
    lines[10] = remittanceCut.text;
    return lines.join(QLatin1Char('\n'));
}

std::optional<QString> upiPayload(
    const QString &upiID, const QString &name, const Money &amount, const QString &note)
{
    const QString address = TextTrim::spacesAndTabs(upiID);
    if (amount.currencyCode != QLatin1String("INR") || amount.minorUnits < 1)
        return std::nullopt;
    if (!Validation::isValidUPI(address))
        return std::nullopt;

    const std::pair<const char *, QString> items[] = {
        {"pa", address},
        {"pn", TextTrim::spacesAndTabs(flattened(name))},
        {"am", amountText(amount.minorUnits)},
        {"cu", QStringLiteral("INR")},
        {"tn", Graphemes::left(flattened(note), 80)},
    };
    QString link = QStringLiteral("upi://pay?");
    for (const auto &[key, value] : items) {
        if (!link.endsWith(QLatin1Char('?')))
            link.append(QLatin1Char('&'));
        link += QLatin1String(key) + QLatin1Char('=') + queryValue(value);
    }
    // The encoder already writes "+" as "%2B"; kept so that no reader can
    // take a plus for a space whatever the encoder does.
    link.replace(QLatin1Char('+'), QLatin1String("%2B"));
    return link;
}

std::optional<QByteArray> png(const QString &text, double scale)
{
    if (!std::isfinite(scale) || scale <= 0)
        return std::nullopt;
    const QByteArray bytes = text.toUtf8();
    const std::unique_ptr<QRcode, QRcodeDeleter> code(
        QRcode_encodeData(static_cast<int>(bytes.size()),
            reinterpret_cast<const unsigned char *>(bytes.constData()), 0, QR_ECLEVEL_M));
    if (!code)
        return std::nullopt;

    const int modules = code->width + 2 * kQuietZoneModules;
    const double side = std::round(modules * scale);
    if (side < 1 || side > kMaxImageSide)
        return std::nullopt;

    QImage small(modules, modules, QImage::Format_Grayscale8);
    if (small.isNull())
        return std::nullopt;
    small.fill(255);
    for (int y = 0; y < code->width; ++y) {
        uchar *row = small.scanLine(y + kQuietZoneModules);
        for (int x = 0; x < code->width; ++x) {
            // Bit 0 of each libqrencode module byte is "dark".
            if (code->data[y * code->width + x] & 1)
                row[x + kQuietZoneModules] = 0;
        }
    }
    const int pixels = static_cast<int>(side);
    const QImage image
        = small.scaled(pixels, pixels, Qt::IgnoreAspectRatio, Qt::FastTransformation);
    if (image.isNull())
        return std::nullopt;

    QByteArray data;
    QBuffer buffer(&data);
    if (!buffer.open(QIODevice::WriteOnly) || !image.save(&buffer, "PNG"))
        return std::nullopt;
    return data;
}

} // namespace PaymentQR
