/*
 * Turns a number pattern into a list of tokens in the constructor, then answers from those tokens
 * which sequence a number counts in and what it looks like. The pattern is first split into
 * user-perceived characters, and the parser compares whole characters. Text between braces goes to
 * placeholderToken, which hands whatever is not a fixed word to counterToken. A pattern that
 * doesn't parse throws NumberFormatError, so a constructed format has exactly one counter; client
 * data that is missing shows up later, as NumberingError. sequenceKey and render take the date
 * parts from the caller's calendar, so both need the same one to agree on the day.
 */
#include "core/documents/NumberFormat.h"

#include "core/documents/DayCalendar.h"
#include "core/documents/NumberingError.h"
#include "core/values/Graphemes.h"
#include "core/values/TextTrim.h"

#include <QStringList>

#include <charconv>

namespace {

// printf's "%0*lld": the sign counts towards the width, zeros go after it.
QString zeroPadded(int64_t value, int width)
{
    // The longest int64_t is 20 characters, a sign and 19 digits, so to_chars can't run out of
    // room here.
    char buffer[24];
    const auto [end, error] = std::to_chars(buffer, buffer + sizeof buffer, value);
    Q_ASSERT(error == std::errc());
    QString digits = QString::fromLatin1(buffer, end - buffer);
    // The sign is taken off and put back after padding, so the zeros land behind it: -5 at width 4
    // becomes "5", then "005", then "-005".
    const bool negative = value < 0;
    if (negative)
        digits.remove(0, 1);
    // The width is a minimum. 1234 at width 3 gives a padding of -1 and stays "1234", and width 0
    // means no padding at all.
    const qsizetype padding = width - digits.size() - (negative ? 1 : 0);
    if (padding > 0)
        digits.prepend(QString(padding, u'0'));
    if (negative)
        digits.prepend(u'-');
    return digits;
}

// Leaves `never` out of the list on purpose: it is written by giving no letter, so {###,-} is
// refused. The comparison is exact, so {###,Y} is refused too.
std::optional<NumberFormat::Reset> resetFromRawValue(QStringView text)
{
    using Reset = NumberFormat::Reset;
    for (Reset reset : {Reset::year, Reset::quarter, Reset::month, Reset::day, Reset::client}) {
        if (text.size() == 1 && text[0] == rawValue(reset))
            return reset;
    }
    return std::nullopt;
}

NumberFormat::Token counterToken(const QStringList &name, bool allowsClient)
{
    const QString whole = name.join(QString());
    // Starts with one empty part so that parts.last() is valid from the first character. "##,m"
    // becomes [#, #] and [m]; "##," becomes [#, #] and an empty part, which the letter check
    // refuses.
    QList<QStringList> parts {{}};
    for (const QString &character : name) {
        if (character == u",")
            parts.append(QStringList());
        else
            parts.last().append(character);
    }
    const QStringList &hashes = parts.constFirst();
    const bool onlyHashes
        = std::all_of(hashes.cbegin(), hashes.cend(), [](const QString &c) { return c == u"#"; });
    // std::all_of is true for an empty list, so the isEmpty test is what refuses {} and {,y}.
    if (hashes.isEmpty() || !onlyHashes || parts.size() > 2)
        throw NumberFormatError(NumberFormatError::Kind::unknownPlaceholder, whole);
    const int digits = int(hashes.size());
    if (digits > 9)
        throw NumberFormatError(NumberFormatError::Kind::counterTooWide);
    if (parts.size() == 1)
        return NumberFormat::Token::counter(digits, NumberFormat::Reset::never);

    const QStringList &letter = parts.constLast();
    // constFirst() needs a non-empty list, so the size is tested before it is called.
    const std::optional<NumberFormat::Reset> reset
        = letter.size() == 1 ? resetFromRawValue(letter.constFirst()) : std::nullopt;
    if (!reset)
        throw NumberFormatError(NumberFormatError::Kind::unknownPlaceholder, whole);
    if (*reset == NumberFormat::Reset::client && !allowsClient)
        throw NumberFormatError(NumberFormatError::Kind::clientNotAllowed);
    return NumberFormat::Token::counter(digits, *reset);
}

// Words match exactly, without trimming or case folding. {YYYY} and { yy } therefore fall through
// to counterToken, which refuses them as unknown placeholders.
NumberFormat::Token placeholderToken(const QStringList &name, bool allowsClient)
{
    using Token = NumberFormat::Token;
    const QString text = name.join(QString());
    if (text == u"yyyy")
        return Token::year4();
    if (text == u"yy")
        return Token::year2();
    if (text == u"mm")
        return Token::month();
    if (text == u"dd")
        return Token::day();
    if (text == u"q")
        return Token::quarter();
    if (text == u"client") {
        if (!allowsClient)
            throw NumberFormatError(NumberFormatError::Kind::clientNotAllowed);
        return Token::client();
    }
    return counterToken(name, allowsClient);
}

} // namespace

// The order of the checks decides which error the user sees when a pattern breaks several rules.
// Trimming serves the emptiness test alone; the pattern is parsed untrimmed.
NumberFormat::NumberFormat(const QString &pattern, bool allowsClient)
    : m_pattern(pattern)
{
    using Kind = NumberFormatError::Kind;
    if (TextTrim::spacesAndTabs(pattern).isEmpty())
        throw NumberFormatError(Kind::empty);
    const QStringList characters = Graphemes::split(pattern);
    if (characters.size() > maxLength)
        throw NumberFormatError(Kind::tooLong);
    if (Graphemes::containsControlOrFormat(pattern))
        throw NumberFormatError(Kind::invalidCharacter);

    // Collects neighbouring literal characters, so that each stretch of text between placeholders
    // becomes a single token.
    QString run;
    for (qsizetype i = 0; i < characters.size(); ++i) {
        const QString &character = characters.at(i);
        // The loop jumps over the closing brace of each placeholder, so one met here has no
        // opening brace before it.
        if (character == u"}")
            throw NumberFormatError(Kind::unmatchedBrace);
        if (character != u"{") {
            run += character;
            continue;
        }
        const qsizetype close = characters.indexOf(QStringLiteral("}"), i + 1);
        if (close < 0)
            throw NumberFormatError(Kind::unmatchedBrace);
        const QStringList name = characters.mid(i + 1, close - i - 1);
        // The search stops at the first closing brace, so in "{a{yy}" the name would be "a{yy".
        // Braces don't nest, and this refuses them.
        if (name.contains(QStringLiteral("{")))
            throw NumberFormatError(Kind::unmatchedBrace);
        if (!run.isEmpty()) {
            m_tokens.append(Token::literal(run));
            run.clear();
        }
        m_tokens.append(placeholderToken(name, allowsClient));
        // Continues at the closing brace; the loop's own increment then steps past it.
        i = close;
    }
    if (!run.isEmpty())
        m_tokens.append(Token::literal(run));

    // "INV-{yyyy}-{###,y}" has four tokens by now: a literal, the year, a literal and the counter.
    // counter() relies on the two checks below.
    const auto counters = std::count_if(m_tokens.cbegin(), m_tokens.cend(),
        [](const Token &token) { return token.kind() == Token::Kind::counter; });
    if (counters == 0)
        throw NumberFormatError(Kind::noCounter);
    if (counters > 1)
        throw NumberFormatError(Kind::multipleCounters);
}

NumberFormat::Counter NumberFormat::counter() const
{
    for (const Token &token : m_tokens) {
        if (token.kind() == Token::Kind::counter)
            return token.counterValue();
    }
    // The constructor refuses a pattern without a counter, so the loop has returned. A format that
    // was moved from has given its tokens away and must not be asked.
    Q_UNREACHABLE();
    return {};
}

bool NumberFormat::usesClient() const
{
    // {###,c} depends on the client through its reset and leaves no client token, so the token
    // search alone would miss it.
    if (counter().reset == Reset::client)
        return true;
    return std::any_of(m_tokens.cbegin(), m_tokens.cend(),
        [](const Token &token) { return token.kind() == Token::Kind::client; });
}

// Stored counter records are found by this text, so changing its layout would make existing
// sequences start again. The letter in front keeps the scopes apart: for 5 March 2025 an invoice
// gets "invoice|y2025", "invoice|q2025-1", "invoice|m2025-03" or "invoice|d2025-03-05", depending
// on the reset.
QString NumberFormat::sequenceKey(const QString &kind, const QDateTime &date, const QUuid &clientID,
    const DayCalendar &calendar) const
{
    const QDate day = calendar.day(date);
    const int year = calendar.year(day);
    const int month = calendar.month(day);
    QString scope;
    switch (counter().reset) {
    case Reset::never:
        scope = QStringLiteral("all");
        break;
    case Reset::year:
        scope = u'y' + zeroPadded(year, 0);
        break;
    // Integer division groups the months in threes: month 3 gives 2 / 3 + 1 = 1, month 4 gives 3 /
    // 3 + 1 = 2 and month 12 gives 4.
    case Reset::quarter:
        scope = u'q' + zeroPadded(year, 0) + u'-' + zeroPadded((month - 1) / 3 + 1, 0);
        break;
    case Reset::month:
        scope = u'm' + zeroPadded(year, 0) + u'-' + zeroPadded(month, 2);
        break;
    case Reset::day:
        scope = u'd' + zeroPadded(year, 0) + u'-' + zeroPadded(month, 2) + u'-'
            + zeroPadded(calendar.dayOfMonth(day), 2);
        break;
    case Reset::client:
        if (clientID.isNull())
            throw NumberingError(NumberingError::Kind::missingClient);
        // QUuid writes its hex digits in lower case; keys use upper case, so anything that builds
        // a key for a client must do the same.
        scope = u'c' + clientID.toString(QUuid::WithoutBraces).toUpper();
        break;
    }
    return kind + u'|' + scope;
}

QString NumberFormat::render(int64_t counter, const QDateTime &date, const QString &clientNumber,
    const DayCalendar &calendar) const
{
    return render(counter, calendar.day(date), clientNumber, calendar);
}

QString NumberFormat::render(
    int64_t counter, QDate day, const QString &clientNumber, const DayCalendar &calendar) const
{
    const int year = calendar.year(day);
    const int month = calendar.month(day);
    QString result;
    for (const Token &token : m_tokens) {
        switch (token.kind()) {
        case Token::Kind::literal:
            result += token.text();
            break;
        case Token::Kind::year4:
            result += zeroPadded(year, 4);
            break;
        case Token::Kind::year2:
            // 2025 becomes "25" and 2005 becomes "05".
            result += zeroPadded(year % 100, 2);
            break;
        case Token::Kind::month:
            result += zeroPadded(month, 2);
            break;
        case Token::Kind::day:
            result += zeroPadded(calendar.dayOfMonth(day), 2);
            break;
        case Token::Kind::quarter:
            result += zeroPadded((month - 1) / 3 + 1, 0);
            break;
        case Token::Kind::client:
            if (clientNumber.isEmpty())
                throw NumberingError(NumberingError::Kind::missingClientNumber);
            result += clientNumber;
            break;
        case Token::Kind::counter:
            // A counter that outgrows its hashes keeps all its digits: ### shows 7 as "007" and
            // 1234 as "1234".
            result += zeroPadded(counter, token.counterValue().digits);
            break;
        }
    }
    return result;
}

// resetFromRawValue compares typed letters with these, so they are part of the pattern syntax.
// sequenceKey spells its own letters and doesn't follow a change made here.
QChar rawValue(NumberFormat::Reset reset)
{
    switch (reset) {
    case NumberFormat::Reset::never:
        return u'-';
    case NumberFormat::Reset::year:
        return u'y';
    case NumberFormat::Reset::quarter:
        return u'q';
    case NumberFormat::Reset::month:
        return u'm';
    case NumberFormat::Reset::day:
        return u'd';
    case NumberFormat::Reset::client:
        return u'c';
    }
    return u'-';
}

size_t qHash(const NumberFormat::Counter &counter, size_t seed) noexcept
{
    return qHashMulti(seed, counter.digits, static_cast<int>(counter.reset));
}

// Covers the same three fields as operator==, so equal tokens hash alike; the counter goes through
// the overload above.
size_t qHash(const NumberFormat::Token &token, size_t seed) noexcept
{
    return qHashMulti(seed, static_cast<int>(token.kind()), token.text(), token.counterValue());
}

size_t qHash(const NumberFormat &format, size_t seed) noexcept
{
    return qHashMulti(seed, format.pattern(), format.tokens());
}
