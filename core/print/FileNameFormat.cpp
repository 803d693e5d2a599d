/*
 * Parses a file-name pattern once, at construction, into an ordered list of literal and
 * placeholder parts, then fills that list in for each document and cleans the result. Construction
 * throws on the first problem it finds, so a constructed format has balanced braces, known
 * placeholders and a {number}. Checking a pattern runs the same constructor, so the two can't
 * disagree. Cleaning comes last, over the joined text, so literals and filled-in values obey the
 * same rules.
 */
#include "core/print/FileNameFormat.h"

#include "core/values/FileWrites.h"
#include "core/values/Graphemes.h"
#include "core/values/TextTrim.h"

namespace {

bool isForbidden(QStringView character)
{
    static constexpr QStringView forbidden = u"/\\:*?\"<>|";
    return character.size() == 1 && forbidden.contains(character[0]);
}

bool isWhitespace(QStringView character)
{
    // Only the first code point decides, read as UCS-4 so a surrogate pair counts as one; front()
    // needs the emptiness test before it.
    return !character.isEmpty() && QChar::isSpace(character.toUcs4().front());
}

bool isTrimmed(QStringView character)
{
    return isWhitespace(character) || character == u"-" || character == u"_" || character == u".";
}

void trimEnds(QStringList &characters)
{
    // A list of nothing but trimmed characters ends up empty, which sanitize() turns into
    // "Document".
    while (!characters.isEmpty() && isTrimmed(characters.constFirst()))
        characters.removeFirst();
    while (!characters.isEmpty() && isTrimmed(characters.constLast()))
        characters.removeLast();
}

QString twoDigits(int value)
{
    return QStringLiteral("%1").arg(value, 2, 10, QLatin1Char('0'));
}

} // namespace

QString FileNameFormatError::message() const
{
    switch (m_kind) {
    case Kind::empty:
        return QStringLiteral("Enter a file name format.");
    case Kind::unmatchedBrace:
        return QStringLiteral("Every { needs a matching }.");
    case Kind::missingNumber:
        return QStringLiteral("Include {number} so two documents never get the same file name.");
    case Kind::unknownPlaceholder:
        return u'{' + m_name + QStringLiteral("} isn't a placeholder.");
    }
    return {};
}

const char *FileNameFormatError::what() const noexcept
{
    // message() returns a temporary, so its bytes are kept in the object: the pointer holds until
    // the next what() call or the end of the error.
    m_what = message().toUtf8();
    return m_what.constData();
}

const QStringList &FileNameFormat::placeholders()
{
    // Each name needs its branch in render(); one listed only here would parse and then print
    // nothing.
    static const QStringList names {QStringLiteral("number"), QStringLiteral("type"),
        QStringLiteral("client"), QStringLiteral("title"), QStringLiteral("business"),
        QStringLiteral("date"), QStringLiteral("yyyy"), QStringLiteral("mm"), QStringLiteral("dd")};
    return names;
}

FileNameFormat::FileNameFormat(const QString &pattern)
    : m_pattern(pattern)
{
    using Kind = FileNameFormatError::Kind;
    if (TextTrim::spacesAndTabs(pattern).isEmpty())
        throw FileNameFormatError(Kind::empty);

    const QStringList characters = Graphemes::split(pattern);
    QString literal;
    bool hasNumber = false;
    for (qsizetype i = 0; i < characters.size(); ++i) {
        const QString &character = characters[i];
        // The loop jumps over the closing brace of each placeholder, so one met here has no
        // opener.
        if (character == u"}")
            throw FileNameFormatError(Kind::unmatchedBrace);
        if (character != u"{") {
            literal += character;
            continue;
        }
        // The nearest closing brace ends the name, so "{a{b}" is refused as the unknown
        // placeholder "a{b", not as an unmatched brace.
        const qsizetype close = characters.indexOf(QStringLiteral("}"), i + 1);
        if (close < 0)
            throw FileNameFormatError(Kind::unmatchedBrace);
        const QString name = characters.mid(i + 1, close - i - 1).join(QString());
        if (!placeholders().contains(name))
            throw FileNameFormatError(Kind::unknownPlaceholder, name);
        // Flushed first to keep the parts in order: "{type} {number}" gives type, " ", number, and
        // adjacent placeholders get no empty literal between them.
        if (!literal.isEmpty()) {
            m_parts.append({false, literal});
            literal.clear();
        }
        m_parts.append({true, name});
        hasNumber = hasNumber || name == u"number";
        i = close;
    }
    if (!literal.isEmpty())
        m_parts.append({false, literal});
    // Checked last, so a misspelt "{nmber}" is reported as unknown rather than as a missing
    // number.
    if (!hasNumber)
        throw FileNameFormatError(Kind::missingNumber);
}

std::optional<FileNameFormatError> FileNameFormat::validate(const QString &pattern)
{
    try {
        FileNameFormat format(pattern);
    } catch (const FileNameFormatError &error) {
        return error;
    }
    return std::nullopt;
}

QString FileNameFormat::render(
    const Values &values, QCalendar calendar, const QTimeZone &zone) const
{
    // An absent date leaves its placeholders empty; sanitising removes the stray hyphens.
    QString yyyy, mm, dd, date;
    // The zone is applied before the day is taken: 23:30 UTC on 31 December is already 1 January,
    // of the next year, at UTC+1.
    if (values.date.isValid()) {
        const QCalendar::YearMonthDay parts
            = calendar.partsFromDate(values.date.toTimeZone(zone).date());
        yyyy = QStringLiteral("%1").arg(parts.year, 4, 10, QLatin1Char('0'));
        mm = twoDigits(parts.month);
        dd = twoDigits(parts.day);
        date = yyyy + u'-' + mm + u'-' + dd;
    }

    QString name;
    for (const Part &part : m_parts) {
        if (!part.isPlaceholder)
            name += part.text;
        else if (part.text == u"number")
            name += values.number;
        else if (part.text == u"type")
            name += values.type;
        else if (part.text == u"client")
            name += values.client;
        else if (part.text == u"title")
            name += values.title;
        else if (part.text == u"business")
            name += values.business;
        else if (part.text == u"date")
            name += date;
        else if (part.text == u"yyyy")
            name += yyyy;
        else if (part.text == u"mm")
            name += mm;
        else if (part.text == u"dd")
            name += dd;
    }
    // With number "7" and no client, "{number} - {client}" joins to "7 - " and comes out as "7".
    return sanitize(name);
}

static_assert(FileWrites::maxAttempts < 100000, "a taken name's number has at most five digits");

QString FileNameFormat::sanitize(const QString &name)
{
    QStringList characters;
    // A run of one kind ends the other: "a//:b" gives "a-b", but "a/ /b" gives "a- -b". A typed
    // hyphen is an ordinary character, so "a-/b" keeps two.
    bool inForbiddenRun = false;
    bool inWhitespaceRun = false;
    for (const QString &grapheme : Graphemes::split(name)) {
        const QString character
            = Graphemes::containsControlOrFormat(grapheme) ? QStringLiteral(" ") : grapheme;
        if (isForbidden(character)) {
            if (!inForbiddenRun)
                characters.append(QStringLiteral("-"));
            inForbiddenRun = true;
            inWhitespaceRun = false;
            continue;
        }
        inForbiddenRun = false;
        if (isWhitespace(character)) {
            if (!inWhitespaceRun)
                characters.append(QStringLiteral(" "));
            inWhitespaceRun = true;
            continue;
        }
        inWhitespaceRun = false;
        characters.append(character);
    }

    // Trimming before the cut keeps leading characters that go anyway from using up the length;
    // the cut can expose a new space or hyphen at the end, hence the second trim.
    trimEnds(characters);
    if (characters.size() > maxLength) {
        characters.resize(maxLength);
        trimEnds(characters);
    }
    // Linux counts a name's length in bytes: 200 "é" or 90 Japanese characters are too long.
    qsizetype bytes = 0;
    for (const QString &character : std::as_const(characters))
        bytes += character.toUtf8().size();
    if (bytes > maxBytes) {
        // Whole graphemes go from the end: 90 characters of three bytes make 270, and dropping
        // nine leaves 243, within the 245 allowed.
        while (!characters.isEmpty() && bytes > maxBytes)
            bytes -= characters.takeLast().toUtf8().size();
        trimEnds(characters);
    }
    if (characters.isEmpty())
        return QStringLiteral("Document");
    return characters.join(QString());
}

size_t qHash(const FileNameFormat::Part &part, size_t seed) noexcept
{
    return qHashMulti(seed, part.isPlaceholder, part.text);
}

size_t qHash(const FileNameFormat::Values &values, size_t seed) noexcept
{
    // These are the members equality compares, so equal values hash alike, as QHash requires.
    return qHashMulti(seed, values.number, values.type, values.client, values.title,
        values.business, values.date);
}

size_t qHash(const FileNameFormat &format, size_t seed) noexcept
{
    return qHashMulti(seed, format.pattern(), format.parts());
}
