#include "core/csv/CSV.h"

#include "core/values/TextTrim.h"

#include <QCoreApplication>
#include <QHash>
#include <QStringDecoder>
#include <QTextBoundaryFinder>

#include <algorithm>

namespace {

constexpr char16_t quote = u'"';
constexpr int sampleLineLimit = 20;

// Windows-1252 from 0x80 to 0x9F; 0 marks the five bytes the code page leaves undefined.
constexpr std::array<char16_t, 32> windows1252High {0x20AC, 0, 0x201A, 0x0192, 0x201E, 0x2026,
    0x2020, 0x2021, 0x02C6, 0x2030, 0x0160, 0x2039, 0x0152, 0, 0x017D, 0, 0, 0x2018, 0x2019, 0x201C,
    0x201D, 0x2022, 0x2013, 0x2014, 0x02DC, 0x2122, 0x0161, 0x203A, 0x0153, 0, 0x017E, 0x0178};

// Mac Roman from 0x80 to 0xFF, as the platform maps it today (0xDB is the euro sign).
constexpr std::array<char16_t, 128> macRomanHigh {0x00C4, 0x00C5, 0x00C7, 0x00C9, 0x00D1, 0x00D6,
    0x00DC, 0x00E1, 0x00E0, 0x00E2, 0x00E4, 0x00E3, 0x00E5, 0x00E7, 0x00E9, 0x00E8, 0x00EA, 0x00EB,
    0x00ED, 0x00EC, 0x00EE, 0x00EF, 0x00F1, 0x00F3, 0x00F2, 0x00F4, 0x00F6, 0x00F5, 0x00FA, 0x00F9,
    0x00FB, 0x00FC, 0x2020, 0x00B0, 0x00A2, 0x00A3, 0x00A7, 0x2022, 0x00B6, 0x00DF, 0x00AE, 0x00A9,
    0x2122, 0x00B4, 0x00A8, 0x2260, 0x00C6, 0x00D8, 0x221E, 0x00B1, 0x2264, 0x2265, 0x00A5, 0x00B5,
    0x2202, 0x2211, 0x220F, 0x03C0, 0x222B, 0x00AA, 0x00BA, 0x03A9, 0x00E6, 0x00F8, 0x00BF, 0x00A1,
    0x00AC, 0x221A, 0x0192, 0x2248, 0x2206, 0x00AB, 0x00BB, 0x2026, 0x00A0, 0x00C0, 0x00C3, 0x00D5,
    0x0152, 0x0153, 0x2013, 0x2014, 0x201C, 0x201D, 0x2018, 0x2019, 0x00F7, 0x25CA, 0x00FF, 0x0178,
    0x2044, 0x20AC, 0x2039, 0x203A, 0xFB01, 0xFB02, 0x2021, 0x00B7, 0x201A, 0x201E, 0x2030, 0x00C2,
    0x00CA, 0x00C1, 0x00CB, 0x00C8, 0x00CD, 0x00CE, 0x00CF, 0x00CC, 0x00D3, 0x00D4, 0xF8FF, 0x00D2,
    0x00DA, 0x00DB, 0x00D9, 0x0131, 0x02C6, 0x02DC, 0x00AF, 0x02D8, 0x02D9, 0x02DA, 0x00B8, 0x02DD,
    0x02DB, 0x02C7};

const uchar *bytesOf(QByteArrayView data)
{
    return reinterpret_cast<const uchar *>(data.data());
}

std::optional<QString> strictUtf8(QByteArrayView data)
{
    // A second mark after the first is text, as the file holds it.
    QStringDecoder decoder(QStringDecoder::Utf8,
        QStringConverter::Flag::Stateless | QStringConverter::Flag::ConvertInitialBom);
    QString text = decoder(data);
    if (decoder.hasError())
        return std::nullopt;
    return text;
}

// Qt's UTF-16 decoder lets unpaired surrogates through; those make a file unreadable here.
std::optional<QString> strictUtf16(QByteArrayView data, bool littleEndian)
{
    if (data.size() % 2 != 0)
        return std::nullopt;
    const uchar *bytes = bytesOf(data);
    QString text(data.size() / 2, Qt::Uninitialized);
    char16_t *units = reinterpret_cast<char16_t *>(text.data());
    for (qsizetype i = 0; i < text.size(); ++i) {
        const uchar first = bytes[2 * i];
        const uchar second = bytes[2 * i + 1];
        units[i] = littleEndian ? char16_t(first | (second << 8)) : char16_t((first << 8) | second);
    }
    for (qsizetype i = 0; i < text.size(); ++i) {
        if (QChar::isHighSurrogate(units[i])) {
            if (i + 1 == text.size() || !QChar::isLowSurrogate(units[i + 1]))
                return std::nullopt;
            ++i;
        } else if (QChar::isLowSurrogate(units[i])) {
            return std::nullopt;
        }
    }
    return text;
}

std::optional<QString> windows1252(QByteArrayView data)
{
    QString text(data.size(), Qt::Uninitialized);
    char16_t *units = reinterpret_cast<char16_t *>(text.data());
    const uchar *bytes = bytesOf(data);
    for (qsizetype i = 0; i < data.size(); ++i) {
        const uchar byte = bytes[i];
        if (byte >= 0x80 && byte <= 0x9F) {
            units[i] = windows1252High[byte - 0x80];
            if (units[i] == 0)
                return std::nullopt;
        } else {
            units[i] = byte;
        }
    }
    return text;
}

QString macRoman(QByteArrayView data)
{
    QString text(data.size(), Qt::Uninitialized);
    char16_t *units = reinterpret_cast<char16_t *>(text.data());
    const uchar *bytes = bytesOf(data);
    for (qsizetype i = 0; i < data.size(); ++i)
        units[i] = bytes[i] < 0x80 ? char16_t(bytes[i]) : macRomanHigh[bytes[i] - 0x80];
    return text;
}

bool isHorizontalSpace(QChar c)
{
    return c == u'\t' || c.category() == QChar::Separator_Space;
}

bool isBlank(QStringView text)
{
    return std::all_of(text.begin(), text.end(), isHorizontalSpace);
}

// The line breaks that end the first line for the "sep=" test.
bool isLineBreak(char16_t c)
{
    return c == u'\n' || c == u'\r' || c == 0x0B || c == 0x0C || c == 0x85 || c == 0x2028
        || c == 0x2029;
}

bool isDelimiterCandidate(char16_t c)
{
    return std::find(CSV::delimiters.begin(), CSV::delimiters.end(), c) != CSV::delimiters.end();
}

// The delimiter a "sep=" first line names, and where the text after it starts. The line
// must be five user-perceived characters: "s", "e", "p", "=" in any case and a candidate.
// Such characters are one code unit each, and a code unit that a neighbour joins into a
// larger character makes the line longer than five, so counting code units agrees.
std::optional<std::pair<QChar, qsizetype>> sepLine(QStringView text)
{
    qsizetype lineEnd = 0;
    while (lineEnd < text.size() && !isLineBreak(text[lineEnd].unicode()))
        ++lineEnd;
    if (lineEnd != 5)
        return std::nullopt;
    // ASCII case only: a long s or a Kelvin sign does not lower-case to these letters.
    static constexpr char16_t sep[] = u"sep=";
    for (int i = 0; i < 4; ++i) {
        char16_t c = text[i].unicode();
        if (c >= u'A' && c <= u'Z')
            c += u'a' - u'A';
        if (c != sep[i])
            return std::nullopt;
    }
    if (!isDelimiterCandidate(text[4].unicode()))
        return std::nullopt;
    qsizetype bodyStart = 5;
    while (bodyStart < text.size() && isLineBreak(text[bodyStart].unicode()))
        ++bodyStart;
    return std::pair {text[4], bodyStart};
}

// The first `limit` non-blank lines, untrimmed. Only CR and LF outside quotes end a line, so
// quoted line breaks stay inside it.
QList<QStringView> parseLines(QStringView text, int limit)
{
    QList<QStringView> lines;
    bool inQuotes = false;
    qsizetype start = 0;
    const auto take = [&](qsizetype end) {
        const QStringView line = text.sliced(start, end - start);
        if (!isBlank(line))
            lines.append(line);
    };
    for (qsizetype i = 0; i < text.size() && lines.size() < limit; ++i) {
        const char16_t c = text[i].unicode();
        if (c == quote) {
            inQuotes = !inQuotes;
        } else if (!inQuotes && (c == u'\r' || c == u'\n')) {
            take(i);
            start = i + 1;
        }
    }
    if (lines.size() < limit && start < text.size())
        take(text.size());
    return lines;
}

// Whether the code unit at `index` is a character of its own. Next to ASCII only a preceding
// prepend mark or a following extending or spacing mark joins, so the character's immediate
// neighbours decide.
bool isWholeCharacter(QStringView line, qsizetype index)
{
    const auto nonAscii = [&](qsizetype i) {
        return i >= 0 && i < line.size() && line[i].unicode() >= 0x80;
    };
    if (!nonAscii(index - 1) && !nonAscii(index + 1))
        return true;
    qsizetype from = index;
    if (from > 0)
        from -= (from > 1 && line[from - 1].isLowSurrogate() && line[from - 2].isHighSurrogate())
            ? 2
            : 1;
    qsizetype to = index + 1;
    if (to < line.size())
        to += (to + 1 < line.size() && line[to].isHighSurrogate() && line[to + 1].isLowSurrogate())
            ? 2
            : 1;
    const QStringView window = line.sliced(from, to - from);
    QTextBoundaryFinder finder(QTextBoundaryFinder::Grapheme, window.data(), window.size());
    finder.setPosition(index - from);
    if (!finder.isAtBoundary())
        return false;
    finder.setPosition(index - from + 1);
    return finder.isAtBoundary();
}

// How often each candidate occurs outside quotes in the line, read as characters.
std::array<int, CSV::delimiters.size()> candidateCounts(QStringView line)
{
    std::array<int, CSV::delimiters.size()> counts {};
    bool inQuotes = false;
    for (qsizetype i = 0; i < line.size(); ++i) {
        const char16_t c = line[i].unicode();
        if (c != quote && (inQuotes || !isDelimiterCandidate(c)))
            continue;
        if (!isWholeCharacter(line, i))
            continue;
        if (c == quote) {
            inQuotes = !inQuotes;
            continue;
        }
        const auto candidate = std::find(CSV::delimiters.begin(), CSV::delimiters.end(), c);
        ++counts[candidate - CSV::delimiters.begin()];
    }
    return counts;
}

// The most frequent count; of equally frequent counts, the first to reach that frequency.
std::optional<int> mostCommon(const QList<int> &counts)
{
    QHash<int, int> frequency;
    std::optional<int> mode;
    int modeFrequency = 0;
    for (int count : counts) {
        const int seen = ++frequency[count];
        if (seen > modeFrequency) {
            mode = count;
            modeFrequency = seen;
        }
    }
    return mode;
}

} // namespace

CSV::Failure::Failure(Kind kind)
    : m_kind(kind)
    , m_what(message().toUtf8())
{ }

QString CSV::Failure::message() const
{
    switch (m_kind) {
    case Kind::empty:
        return QCoreApplication::translate("CSV", "The file has no rows.");
    case Kind::unreadable:
        return QCoreApplication::translate("CSV",
            "The file isn't readable text. Save it as CSV from your spreadsheet app and try "
            "again.");
    case Kind::tooLarge:
        return QCoreApplication::translate(
            "CSV", "That file is over 50 MB. Choose a smaller file.");
    }
    return {};
}

CSV::CSV(const QByteArray &data)
    : CSV([&] {
        if (data.size() > maximumSize)
            throw Failure(Failure::Kind::tooLarge);
        std::optional<Decoded> decoded = decode(data);
        if (!decoded)
            throw Failure(Failure::Kind::unreadable);
        return std::move(*decoded);
    }())
{ }

CSV::CSV(Decoded decoded)
    : CSV(decoded.text, decoded.encoding)
{ }

CSV::CSV(const QString &text, Encoding encoding)
    : m_encoding(encoding)
{
    QStringView body = text;
    if (const auto named = sepLine(text)) {
        m_delimiter = named->first;
        body = body.sliced(named->second);
    } else {
        m_delimiter = detectDelimiter(text);
    }
    m_rows = parse(body, m_delimiter);
    if (m_rows.isEmpty())
        throw Failure(Failure::Kind::empty);
}

namespace {

// UTF-16 without a byte-order mark: text that is mostly ASCII or Latin has a NUL in every
// other byte. Answers whether the NULs are the odd bytes (little-endian); none when the
// bytes don't look like UTF-16 at all.
std::optional<bool> utf16WithoutMark(QByteArrayView bytes)
{
    const qsizetype sampled = std::min<qsizetype>(bytes.size(), 4096) & ~qsizetype(1);
    if (bytes.size() % 2 != 0 || sampled == 0)
        return std::nullopt;
    qsizetype evenNuls = 0;
    qsizetype oddNuls = 0;
    for (qsizetype i = 0; i < sampled; i += 2) {
        evenNuls += bytes[i] == '\0';
        oddNuls += bytes[i + 1] == '\0';
    }
    const qsizetype units = sampled / 2;
    if (oddNuls * 2 > units && evenNuls * 10 < units)
        return true;
    if (evenNuls * 2 > units && oddNuls * 10 < units)
        return false;
    return std::nullopt;
}

} // namespace

std::optional<CSV::Decoded> CSV::decode(const QByteArray &data)
{
    const QByteArrayView bytes(data);
    if (bytes.startsWith("\xEF\xBB\xBF")) {
        std::optional<QString> text = strictUtf8(bytes.sliced(3));
        if (!text)
            return std::nullopt;
        return Decoded {std::move(*text), Encoding::utf8};
    }
    if (bytes.startsWith("\xFF\xFE") || bytes.startsWith("\xFE\xFF")) {
        std::optional<QString> text = strictUtf16(bytes.sliced(2), bytes.startsWith("\xFF\xFE"));
        if (!text)
            return std::nullopt;
        return Decoded {std::move(*text), Encoding::utf16};
    }
    if (const std::optional<bool> littleEndian = utf16WithoutMark(bytes)) {
        if (std::optional<QString> text = strictUtf16(bytes, *littleEndian))
            return Decoded {std::move(*text), Encoding::utf16};
    }
    if (std::optional<QString> text = strictUtf8(bytes))
        return Decoded {std::move(*text), Encoding::utf8};
    // Only now: valid UTF-8 may hold NUL, but no single-byte text does.
    if (bytes.contains('\0'))
        return std::nullopt;
    if (std::optional<QString> text = windows1252(bytes))
        return Decoded {std::move(*text), Encoding::windowsLatin1};
    return Decoded {macRoman(bytes), Encoding::macRoman};
}

QChar CSV::detectDelimiter(QStringView text)
{
    const QList<QStringView> lines = parseLines(text, sampleLineLimit);
    QList<std::array<int, delimiters.size()>> lineCounts;
    lineCounts.reserve(lines.size());
    for (QStringView line : lines)
        lineCounts.append(candidateCounts(line));

    QChar best = u',';
    qint64 bestScore = 0;
    for (size_t candidate = 0; candidate < delimiters.size(); ++candidate) {
        QList<int> counts;
        for (const auto &perLine : lineCounts) {
            if (perLine[candidate] >= 1)
                counts.append(perLine[candidate]);
        }
        const std::optional<int> mode = mostCommon(counts);
        if (!mode)
            continue;
        const qint64 modeLines = std::count(counts.begin(), counts.end(), *mode);
        const qint64 score = qint64(counts.size()) * 10000 + modeLines * 100 + *mode;
        if (score > bestScore) {
            best = QChar(delimiters[candidate]);
            bestScore = score;
        }
    }
    return best;
}

QList<QStringList> CSV::parse(QStringView text, QChar delimiter)
{
    const char16_t separator = delimiter.unicode();
    QList<QStringList> rows;
    QStringList row;
    QString field;
    bool inQuotes = false;
    bool fieldStarted = false;

    const auto endField = [&] {
        // Most fields need no trimming and move into the row without a copy.
        if (!field.isEmpty()
            && (isHorizontalSpace(field.front()) || isHorizontalSpace(field.back())))
            row.append(TextTrim::spacesAndTabs(field));
        else
            row.append(std::move(field));
        field = QString();
        fieldStarted = false;
    };
    const auto endRow = [&] {
        endField();
        if (std::any_of(row.cbegin(), row.cend(), [](const QString &f) { return !f.isEmpty(); }))
            rows.append(row);
        row.clear();
    };

    const qsizetype size = text.size();
    qsizetype i = 0;
    while (i < size) {
        const char16_t c = text[i].unicode();
        if (inQuotes) {
            if (c == quote) {
                if (i + 1 < size && text[i + 1].unicode() == quote) {
                    field.append(QChar(quote));
                    i += 2;
                } else {
                    // The scalar after the closing quote is read outside quotes.
                    inQuotes = false;
                    ++i;
                }
                continue;
            }
            if (c == u'\r') {
                // A quoted line break is stored as a line feed, however the file ends its lines.
                field.append(QChar(u'\n'));
                i += (i + 1 < size && text[i + 1].unicode() == u'\n') ? 2 : 1;
                continue;
            }
            qsizetype end = i + 1;
            while (end < size && text[end].unicode() != quote && text[end].unicode() != u'\r')
                ++end;
            field.append(text.sliced(i, end - i));
            i = end;
            continue;
        }
        if (c == quote && (!fieldStarted || isBlank(field))) {
            field.clear();
            inQuotes = true;
            fieldStarted = true;
            ++i;
        } else if (c == separator) {
            endField();
            ++i;
        } else if (c == u'\r') {
            endRow();
            i += (i + 1 < size && text[i + 1].unicode() == u'\n') ? 2 : 1;
        } else if (c == u'\n') {
            endRow();
            ++i;
        } else {
            // A quote here comes after content and is an ordinary character.
            qsizetype end = i + 1;
            while (end < size) {
                const char16_t next = text[end].unicode();
                if (next == quote || next == separator || next == u'\r' || next == u'\n')
                    break;
                ++end;
            }
            field.append(text.sliced(i, end - i));
            fieldStarted = true;
            i = end;
        }
    }
    if (!field.isEmpty() || !row.isEmpty())
        endRow();
    return rows;
}

QString rawValue(CSV::Encoding encoding)
{
    switch (encoding) {
    case CSV::Encoding::utf8:
        return QStringLiteral("UTF-8");
    case CSV::Encoding::utf16:
        return QStringLiteral("UTF-16");
    case CSV::Encoding::windowsLatin1:
        return QStringLiteral("Windows Latin 1");
    case CSV::Encoding::macRoman:
        return QStringLiteral("Mac Roman");
    }
    return {};
}

std::optional<CSV::Encoding> csvEncodingFromRawValue(QStringView raw)
{
    for (CSV::Encoding encoding : {CSV::Encoding::utf8, CSV::Encoding::utf16,
             CSV::Encoding::windowsLatin1, CSV::Encoding::macRoman}) {
        if (raw == rawValue(encoding))
            return encoding;
    }
    return std::nullopt;
}
