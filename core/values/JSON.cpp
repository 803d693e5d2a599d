/*
 * Holds a JSON value as a variant of scalars and shared containers, and converts it to and from
 * UTF-8 text. JSONReader builds the tree from bytes and throws a JSONError with the byte position
 * on bad input; JSONWriter walks a tree back into bytes. Reading, writing, comparing, hashing and
 * releasing use explicit stacks instead of recursion, so the depth of a tree doesn't use up the
 * call stack. The accessors go through type() or the container pointers before they touch a
 * payload, and answer nothing when a value doesn't convert.
 */
#include "core/values/JSON.h"

#include "core/values/JSONError.h"
#include "core/values/TextTrim.h"

#include <charconv>
#include <cmath>
#include <cstdlib>
#include <cstring>
#include <locale.h>
#include <string>
#include <string_view>
#include <vector>

namespace {

using ArrayPtr = std::shared_ptr<JSON::Array>;
using ObjectPtr = std::shared_ptr<JSON::Object>;

// Below this magnitude a whole floating number reads as an integer.
constexpr double kIntegerReadLimit = 9e15;

// QString::fromUtf8 drops a byte-order mark at the start of its input, but inside JSON text
// U+FEFF is a character like any other.
QString fromUtf8KeepingBom(const char *data, qsizetype size)
{
    constexpr std::string_view bom = "\xEF\xBB\xBF";
    QString result;
    // A loop, because fromUtf8() would drop whichever mark came first in the rest: two marks in a
    // row must give two U+FEFF characters.
    while (std::string_view(data, static_cast<size_t>(size)).starts_with(bom)) {
        result.append(QChar(0xFEFF));
        data += bom.size();
        size -= qsizetype(bom.size());
    }
    return result + QString::fromUtf8(data, size);
}

// std::from_chars refuses both overflow and underflow alike; strtod in the C
// locale tells them apart: an overflow is refused, an underflow reads as the
// nearest tiny value.
std::optional<double> readDouble(std::string_view text)
{
    double value = 0;
    const auto [end, error] = std::from_chars(
        text.data(), text.data() + text.size(), value, std::chars_format::general);
    // Leftover text is a refusal, so "12a" is not read as 12. For a number out of range from_chars
    // still reports the end of the whole number, so such a text passes this check and reaches the
    // fallback below.
    if (end != text.data() + text.size())
        return std::nullopt;
    if (error == std::errc())
        return value;
    if (error != std::errc::result_out_of_range)
        return std::nullopt;
    // Created once and kept for the life of the process. With it strtod_l expects a point even
    // where the process's own locale uses a decimal comma.
    static const locale_t cLocale = newlocale(LC_ALL_MASK, "C", locale_t(nullptr));
    // strtod_l needs terminated text, which a string_view doesn't promise.
    const std::string copy(text);
    const double fallback = strtod_l(copy.c_str(), nullptr, cLocale);
    // "1e400" becomes infinity here and is refused; "1e-400" becomes 0 and is kept.
    if (std::isinf(fallback))
        return std::nullopt;
    return fallback;
}

// The number in a text an assistant sent: spaces and tabs trimmed, a comma read as
// a point, one strtod-style number with nothing left over. Hexadecimal is refused.
std::optional<double> numberFromText(const QString &payload)
{
    QString trimmed = TextTrim::spacesAndTabs(payload);
    // A comma is a decimal sign, not a grouping sign: "1,5" reads as 1.5, while "1,234.5" turns
    // into "1.234.5" and is refused for its leftover.
    trimmed.replace(u',', u'.');
    if (trimmed.isEmpty())
        return std::nullopt;
    std::string text;
    text.reserve(static_cast<size_t>(trimmed.size()));
    for (const QChar c : trimmed) {
        // Refusing anything beyond ASCII makes the narrowing to char below lossless.
        if (c.unicode() >= 0x80)
            return std::nullopt;
        text.push_back(static_cast<char>(c.unicode()));
    }
    std::string_view view(text);
    bool negative = false;
    // from_chars accepts a leading minus but no plus, so the sign is taken off by hand and applied
    // at the end.
    if (view.front() == '+' || view.front() == '-') {
        negative = view.front() == '-';
        view.remove_prefix(1);
    }
    // A lone sign has no number. A second sign must be refused here, because from_chars would
    // accept the "-5" left over from "+-5".
    if (view.empty() || view.front() == '+' || view.front() == '-')
        return std::nullopt;
    if (view.size() >= 2 && view[0] == '0' && (view[1] == 'x' || view[1] == 'X'))
        return std::nullopt;
    const std::optional<double> value = readDouble(view);
    if (!value)
        return std::nullopt;
    return negative ? -*value : *value;
}

// Folds one more value into a running hash. The shifted seed makes the result depend on the order
// of the calls, so members have to be fed in the same order for equal values.
size_t mix(size_t seed, size_t value)
{
    return seed ^ (value + 0x9e3779b97f4a7c15ULL + (seed << 6) + (seed >> 2));
}

// Compares by canonical equivalence: "é" as one code point equals "e" followed by U+0301. The
// plain comparison comes first to spare equal strings the normalisation.
bool textEqual(const QString &a, const QString &b)
{
    if (a == b)
        return true;
    return a.normalized(QString::NormalizationForm_C) == b.normalized(QString::NormalizationForm_C);
}

} // namespace

// ---------------------------------------------------------------- construction

JSON::JSON(bool value)
    : m_value(value)
{ }

// A whole double stays floating here: a value made from 2.0 is not equal to one made from the
// integer 2. The reader, in contrast, turns the text 2.0 into an integer.
JSON::JSON(double value)
    : m_value(value)
{ }

JSON::JSON(const QString &value)
    : m_value(value)
{ }

JSON::JSON(const char *utf8)
    : m_value(fromUtf8KeepingBom(utf8, qsizetype(std::strlen(utf8))))
{ }

// The elements move into a shared block, whose use count later tells releaseChildren() whether
// this value is the last owner.
JSON::JSON(Array elements)
    : m_value(std::make_shared<Array>(std::move(elements)))
{ }

JSON::JSON(Object members)
    : m_value(std::make_shared<Object>(std::move(members)))
{ }

// A key that occurs twice keeps its later value, because insert() replaces the earlier one.
JSON JSON::fromPairs(const QList<std::pair<QString, JSON>> &pairs)
{
    Object members;
    for (const auto &[key, value] : pairs)
        members.insert(key, value);
    return JSON(std::move(members));
}

// The source is left as a plain null. Moving the variant alone would leave it on its container
// alternative with an empty pointer.
JSON::JSON(JSON &&other) noexcept
    : m_value(std::exchange(other.m_value, Value()))
{ }

JSON &JSON::operator=(JSON &&other) noexcept
{
    if (this != &other) {
        // The new value is taken out of `other` before the old tree is let go, so assigning a
        // value from inside this value's own tree works. The old tree then goes into `dying`,
        // whose destructor takes it apart without recursion.
        Value old = std::exchange(m_value, std::exchange(other.m_value, Value()));
        JSON dying;
        dying.m_value = std::move(old);
    }
    return *this;
}

JSON::~JSON()
{
    releaseChildren();
}

// Takes apart the containers this value is the last owner of, one at a time. Left to the
// destructors alone, each nested level would add further calls to the stack until a deep tree
// overflowed it.
void JSON::releaseChildren()
{
    // Alternatives 5 and 6 are the array and the object; the lower ones are scalars without
    // children.
    if (m_value.index() < 5)
        return;
    std::vector<Value> pending;
    // A use count of 1 means nobody else holds the container, so it moves to the work list and
    // leaves a null behind, whose destructor has nothing left to do. A container with other owners
    // stays in place; dropping this reference just lowers its count.
    const auto adopt = [&pending](Value &value) {
        if (const auto *array = std::get_if<ArrayPtr>(&value)) {
            if (*array && array->use_count() == 1)
                pending.push_back(std::exchange(value, Value()));
        } else if (const auto *object = std::get_if<ObjectPtr>(&value)) {
            if (*object && object->use_count() == 1)
                pending.push_back(std::exchange(value, Value()));
        }
    };
    adopt(m_value);
    while (!pending.empty()) {
        Value value = std::move(pending.back());
        pending.pop_back();
        // Non-const iteration detaches a list that a copy from array() still shares;
        // its children are then shared too and stay with that copy.
        if (auto *array = std::get_if<ArrayPtr>(&value)) {
            for (JSON &child : **array)
                adopt(child.m_value);
        } else if (auto *object = std::get_if<ObjectPtr>(&value)) {
            for (auto it = (*object)->begin(); it != (*object)->end(); ++it)
                adopt(it.value().m_value);
        }
        // value dies here with children that are now scalars or shared elsewhere.
    }
}

// ---------------------------------------------------------------- accessors

JSON::Type JSON::type() const
{
    // The numbers are the positions of the variant's alternatives, so a change to their order has
    // to be matched here and in releaseChildren().
    switch (m_value.index()) {
    case 1:
        return Type::boolean;
    case 2:
        return Type::integer;
    case 3:
        return Type::floating;
    case 4:
        return Type::string;
    case 5:
        // An empty pointer counts as null. Code that has seen Type::array or Type::object can
        // therefore dereference arrayPointer() or objectPointer() without a check of its own.
        return std::get<ArrayPtr>(m_value) ? Type::array : Type::null;
    case 6:
        return std::get<ObjectPtr>(m_value) ? Type::object : Type::null;
    default:
        return Type::null;
    }
}

// The pointer is borrowed: it holds while some value still owns the container, and is null for
// values of another type.
const JSON::Array *JSON::arrayPointer() const
{
    const auto *array = std::get_if<ArrayPtr>(&m_value);
    return array ? array->get() : nullptr;
}

const JSON::Object *JSON::objectPointer() const
{
    const auto *object = std::get_if<ObjectPtr>(&m_value);
    return object ? object->get() : nullptr;
}

std::optional<JSON::Object> JSON::object() const
{
    if (const Object *members = objectPointer())
        return *members;
    return std::nullopt;
}

std::optional<JSON::Array> JSON::array() const
{
    if (const Array *elements = arrayPointer())
        return *elements;
    return std::nullopt;
}

// Answers nothing both for a value that is no object and for a missing key; a key that is present
// with a null value answers a JSON null. Keys match exactly, without the normalisation that
// textEqual() applies to string values.
std::optional<JSON> JSON::operator[](const QString &key) const
{
    const Object *members = objectPointer();
    if (!members)
        return std::nullopt;
    const auto it = members->constFind(key);
    if (it == members->constEnd())
        return std::nullopt;
    return it.value();
}

// Numbers convert to text, so integer 5 gives "5" and floating 2.5 gives "2.5". Booleans, null and
// containers give nothing.
std::optional<QString> JSON::string() const
{
    switch (type()) {
    case Type::string:
        return std::get<QString>(m_value);
    case Type::integer:
        return QString::number(std::get<int64_t>(m_value));
    case Type::floating:
        return decimalText(std::get<double>(m_value));
    default:
        return std::nullopt;
    }
}

// Like string(), but trimmed, and with blank text treated as absent: "  " gives nothing, and
// integer 5 still gives "5".
std::optional<QString> JSON::text() const
{
    const std::optional<QString> value = string();
    if (!value)
        return std::nullopt;
    QString trimmed = TextTrim::whiteSpaceAndLineBreaks(*value);
    if (trimmed.isEmpty())
        return std::nullopt;
    return trimmed;
}

std::optional<double> JSON::doubleValue() const
{
    switch (type()) {
    case Type::integer:
        return static_cast<double>(std::get<int64_t>(m_value));
    case Type::floating:
        return std::get<double>(m_value);
    case Type::string:
        return numberFromText(std::get<QString>(m_value));
    default:
        return std::nullopt;
    }
}

std::optional<int64_t> JSON::intValue() const
{
    const std::optional<double> value = doubleValue();
    // The text "inf" is a number to from_chars, so doubleValue() can answer an infinity for a
    // string; it has no integer.
    if (!value || !std::isfinite(*value))
        return std::nullopt;
    const double rounded = std::round(*value); // halves away from zero
    // The bounds are -2^63 and 2^63, both excluded. Casting a double outside the range of int64_t
    // is undefined, so the test has to come before the cast.
    if (!(rounded > -9223372036854777856.0 && rounded < 9223372036854775808.0))
        return std::nullopt;
    return static_cast<int64_t>(rounded);
}

// Texts match without regard to case but are not trimmed, so "YES" is true and " yes" gives
// nothing. An integer is true unless it is 0, whereas the text "2" gives nothing, and so does a
// floating number.
std::optional<bool> JSON::boolValue() const
{
    switch (type()) {
    case Type::boolean:
        return std::get<bool>(m_value);
    case Type::integer:
        return std::get<int64_t>(m_value) != 0;
    case Type::string: {
        const QString lower = std::get<QString>(m_value).toLower();
        if (lower == u"true" || lower == u"yes" || lower == u"1")
            return true;
        if (lower == u"false" || lower == u"no" || lower == u"0")
            return false;
        return std::nullopt;
    }
    default:
        return std::nullopt;
    }
}

// Answers a stored integer exactly, without the detour through double that intValue() takes, and
// converts nothing: the text "5" gives nothing here.
std::optional<int64_t> JSON::intPayload() const
{
    if (const auto *value = std::get_if<int64_t>(&m_value))
        return *value;
    return std::nullopt;
}

QString JSON::decimalText(double value)
{
    if (std::isnan(value))
        return QStringLiteral("nan");
    if (std::isinf(value))
        return value > 0 ? QStringLiteral("inf") : QStringLiteral("-inf");
    char buffer[400]; // the largest double has 309 digits before the point
    // Ten decimals at most, without an exponent: 2.5 is first written as "2.5000000000" and then
    // stripped to "2.5". Sign, 309 digits, point and decimals come to 321 characters, which the
    // buffer holds.
    const auto [end, error]
        = std::to_chars(buffer, buffer + sizeof buffer, value, std::chars_format::fixed, 10);
    if (error != std::errc())
        return QStringLiteral("nan");
    std::string_view text(buffer, static_cast<size_t>(end - buffer));
    if (text.find('.') != std::string_view::npos) {
        // Stops at the point at the latest, so zeros of the whole part stay: 100 goes from
        // "100.0000000000" to "100." and then to "100".
        while (text.back() == '0')
            text.remove_suffix(1);
        if (text.back() == '.')
            text.remove_suffix(1);
    }
    return QString::fromLatin1(text.data(), static_cast<qsizetype>(text.size()));
}

// ---------------------------------------------------------------- equality, hashing

bool JSON::operator==(const JSON &other) const
{
    // Pairs still to be compared wait on this list; the first difference ends the walk. The values
    // are borrowed from the two trees, so nothing is copied.
    std::vector<std::pair<const JSON *, const JSON *>> pending {{this, &other}};
    while (!pending.empty()) {
        const auto [a, b] = pending.back();
        pending.pop_back();
        const Type type = a->type();
        // Types must match exactly: an integer 1 and a floating 1 are different values.
        if (type != b->type())
            return false;
        switch (type) {
        case Type::null:
            break;
        case Type::boolean:
            if (std::get<bool>(a->m_value) != std::get<bool>(b->m_value))
                return false;
            break;
        case Type::integer:
            if (std::get<int64_t>(a->m_value) != std::get<int64_t>(b->m_value))
                return false;
            break;
        case Type::floating:
            // NaN is unequal even to itself, while 0 and -0 are equal; qHash() takes care of the
            // latter.
            if (!(std::get<double>(a->m_value) == std::get<double>(b->m_value)))
                return false;
            break;
        case Type::string:
            if (!textEqual(std::get<QString>(a->m_value), std::get<QString>(b->m_value)))
                return false;
            break;
        case Type::array: {
            const Array &x = *a->arrayPointer();
            const Array &y = *b->arrayPointer();
            // Checked first, so that the loop can index both arrays with one counter.
            if (x.size() != y.size())
                return false;
            for (qsizetype i = 0; i < x.size(); ++i)
                pending.emplace_back(&x[i], &y[i]);
            break;
        }
        case Type::object: {
            const Object &x = *a->objectPointer();
            const Object &y = *b->objectPointer();
            if (x.size() != y.size())
                return false;
            // The two iterators advance in step, which relies on Object iterating in key order.
            // With equal sizes, the end of one is the end of the other.
            for (auto i = x.constBegin(), j = y.constBegin(); i != x.constEnd(); ++i, ++j) {
                if (i.key() != j.key())
                    return false;
                pending.emplace_back(&i.value(), &j.value());
            }
            break;
        }
        }
    }
    return true;
}

// Must agree with operator==: whatever that treats as equal has to hash alike. Hence the type goes
// in first, texts are normalised, both zeros count as 0, and members are visited in the order of
// the container.
size_t qHash(const JSON &value, size_t seed) noexcept
{
    size_t hash = seed;
    std::vector<const JSON *> pending {&value};
    while (!pending.empty()) {
        const JSON *current = pending.back();
        pending.pop_back();
        const JSON::Type type = current->type();
        hash = mix(hash, static_cast<size_t>(type));
        switch (type) {
        case JSON::Type::null:
            break;
        case JSON::Type::boolean:
            hash = mix(hash, std::get<bool>(current->m_value) ? 1 : 0);
            break;
        case JSON::Type::integer:
            hash = mix(hash, qHash(std::get<int64_t>(current->m_value)));
            break;
        case JSON::Type::floating: {
            const double number = std::get<double>(current->m_value);
            hash = mix(hash, number == 0 ? 0 : qHash(number)); // 0 and -0 alike
            break;
        }
        case JSON::Type::string:
            // The same normal form as in textEqual(), so both spellings of "é" hash alike.
            hash = mix(hash,
                qHash(
                    std::get<QString>(current->m_value).normalized(QString::NormalizationForm_C)));
            break;
        case JSON::Type::array: {
            const JSON::Array &elements = *current->arrayPointer();
            hash = mix(hash, static_cast<size_t>(elements.size()));
            for (const JSON &element : elements)
                pending.push_back(&element);
            break;
        }
        case JSON::Type::object: {
            const JSON::Object &members = *current->objectPointer();
            hash = mix(hash, static_cast<size_t>(members.size()));
            for (auto it = members.constBegin(); it != members.constEnd(); ++it) {
                hash = mix(hash, qHash(it.key()));
                pending.push_back(&it.value());
            }
            break;
        }
        }
    }
    return hash;
}

// ---------------------------------------------------------------- writing

class JSONWriter
{
public:
    // One writer serves one write(): the output and the stack start empty and are not reset.
    JSONWriter(bool pretty, JSON::Slashes slashes, JSON::NonASCII nonASCII)
        : m_pretty(pretty)
        , m_slashes(slashes)
        , m_nonASCII(nonASCII)
    { }

    // Walks the tree with an explicit stack; false when a double has no JSON form.
    bool write(const JSON &root)
    {
        if (!openValue(root))
            return false;
        // Each round writes one member of the innermost open container or closes it. For {"a":[1]}
        // openValue() has written "{"; the rounds then add "a":[ and 1 and ] and }. A scalar root
        // opens no frame and skips the loop.
        while (!m_stack.empty()) {
            Frame &frame = m_stack.back();
            const bool isObject = frame.object != nullptr;
            const bool more = isObject ? frame.member != frame.object->constEnd()
                                       : frame.index < frame.array->size();
            if (!more) {
                const char close = isObject ? '}' : ']';
                // Popped before newline(), which indents by the stack's size, so the closing
                // bracket lines up with the line that opened the container.
                m_stack.pop_back();
                newline();
                m_out.append(close);
                continue;
            }
            if (!frame.first)
                m_out.append(',');
            frame.first = false;
            newline();
            const JSON *child = nullptr;
            if (isObject) {
                writeString(frame.member.key());
                m_out.append(m_pretty ? " : " : ":");
                child = &frame.member.value();
                // The frame must be advanced before openValue(), which may grow m_stack and leave
                // the `frame` reference dangling. `child` points into the tree itself and stays
                // valid.
                ++frame.member;
            } else {
                child = &(*frame.array)[frame.index];
                ++frame.index;
            }
            if (!openValue(*child))
                return false;
        }
        return true;
    }

    // Complete just when write() answered true; otherwise it ends where the number without a JSON
    // form was met.
    QByteArray result() const { return m_out; }

private:
    // A container being written. One of `array` and `object` is set, which also tells the kind;
    // `index` is the position in an array, `member` the position in an object. The pointers are
    // borrowed, so the tree must stay unchanged during write().
    struct Frame
    {
        const JSON::Array *array = nullptr;
        const JSON::Object *object = nullptr;
        qsizetype index = 0;
        JSON::Object::const_iterator member;
        bool first = true;
    };

    // Writes a scalar or an empty container whole; opens a frame for the others.
    bool openValue(const JSON &value)
    {
        switch (value.type()) {
        case JSON::Type::null:
            m_out.append("null");
            return true;
        case JSON::Type::boolean:
            m_out.append(std::get<bool>(value.m_value) ? "true" : "false");
            return true;
        case JSON::Type::integer: {
            // The longest int64_t, -9223372036854775808, takes 20 characters.
            char buffer[24];
            const auto result
                = std::to_chars(buffer, buffer + sizeof buffer, std::get<int64_t>(value.m_value));
            m_out.append(buffer, result.ptr - buffer);
            return true;
        }
        case JSON::Type::floating: {
            const double number = std::get<double>(value.m_value);
            // JSON has no notation for NaN and the infinities; the false travels up through
            // write() to encoded().
            if (!std::isfinite(number))
                return false;
            char buffer[32]; // shortest form that reads back as the same double
            // 2.0 comes out as "2" and gets ".0" appended below, while 1e300 comes out as "1e+300"
            // and is left alone.
            const auto result = std::to_chars(buffer, buffer + sizeof buffer, number);
            const std::string_view text(buffer, static_cast<size_t>(result.ptr - buffer));
            m_out.append(text.data(), qsizetype(text.size()));
            // Whole doubles of 2^63 and more come out as bare digits, which read as an
            // integer out of range: a fraction keeps every double a floating token.
            if (text.find_first_of(".e") == std::string_view::npos)
                m_out.append(".0");
            return true;
        }
        case JSON::Type::string:
            writeString(std::get<QString>(value.m_value));
            return true;
        case JSON::Type::array: {
            const JSON::Array *array = value.arrayPointer();
            // Written whole, so that pretty output has "[]" on one line. It also means that a
            // frame has at least one member when it is opened.
            if (array->isEmpty()) {
                m_out.append("[]");
                return true;
            }
            m_out.append('[');
            Frame frame;
            frame.array = array;
            m_stack.push_back(frame);
            return true;
        }
        case JSON::Type::object: {
            const JSON::Object *object = value.objectPointer();
            if (object->isEmpty()) {
                m_out.append("{}");
                return true;
            }
            m_out.append('{');
            Frame frame;
            frame.object = object;
            frame.member = object->constBegin();
            m_stack.push_back(frame);
            return true;
        }
        }
        return true;
    }

    void newline()
    {
        if (!m_pretty)
            return;
        // Two spaces for each open container: a member inside two of them starts after four.
        m_out.append('\n');
        m_out.append(QByteArray(2 * static_cast<qsizetype>(m_stack.size()), ' '));
    }

    void writeString(const QString &text)
    {
        m_out.append('"');
        if (m_nonASCII == JSON::NonASCII::escaped) {
            for (const QChar c : text) {
                if (c.unicode() < 0x80)
                    writeCharacter(char(c.unicode()));
                else
                    writeEscape(c.unicode());
            }
        } else {
            for (const char c : text.toUtf8())
                writeCharacter(c);
        }
        m_out.append('"');
    }

    // One byte of a string's UTF-8 form: ASCII as JSON wants it, the others as they are.
    void writeCharacter(char c)
    {
        // Unsigned, because where char is signed the bytes from 0x80 up would be negative and be
        // taken for control characters below.
        const auto byte = static_cast<unsigned char>(c);
        switch (byte) {
        case '"':
            m_out.append("\\\"");
            break;
        case '\\':
            m_out.append("\\\\");
            break;
        case '/':
            m_out.append(m_slashes == JSON::Slashes::escaped ? "\\/" : "/");
            break;
        case '\n':
            m_out.append("\\n");
            break;
        case '\r':
            m_out.append("\\r");
            break;
        case '\t':
            m_out.append("\\t");
            break;
        case '\b':
            m_out.append("\\b");
            break;
        case '\f':
            m_out.append("\\f");
            break;
        default:
            if (byte < 0x20)
                writeEscape(byte);
            else
                m_out.append(c);
        }
    }

    void writeEscape(char16_t unit)
    {
        static constexpr char hex[] = "0123456789abcdef";
        const char escape[] = {'\\', 'u', hex[(unit >> 12) & 0xF], hex[(unit >> 8) & 0xF],
            hex[(unit >> 4) & 0xF], hex[unit & 0xF]};
        m_out.append(escape, sizeof escape);
    }

    bool m_pretty;
    JSON::Slashes m_slashes;
    JSON::NonASCII m_nonASCII;
    QByteArray m_out;
    std::vector<Frame> m_stack;
};

// One NaN or infinity anywhere in the tree makes the whole result "null"; the part written up to
// then is dropped.
QByteArray JSON::encoded(bool pretty, Slashes slashes, NonASCII nonASCII) const
{
    JSONWriter writer(pretty, slashes, nonASCII);
    if (!writer.write(*this))
        return QByteArrayLiteral("null");
    return writer.result();
}

QString JSON::description() const
{
    return QString::fromUtf8(encoded(false));
}

// ---------------------------------------------------------------- reading

class JSONReader
{
public:
    // The bytes are borrowed, not copied, so they must outlive the reader. Error positions count
    // from the first byte, a byte order mark included.
    explicit JSONReader(const QByteArray &bytes)
        : m_data(bytes.constData())
        , m_size(bytes.size())
    {
        // A UTF-8 byte order mark is tolerated, as other readers do.
        if (m_size >= 3 && static_cast<unsigned char>(m_data[0]) == 0xEF
            && static_cast<unsigned char>(m_data[1]) == 0xBB
            && static_cast<unsigned char>(m_data[2]) == 0xBF)
            m_pos = 3;
    }

    // Iterative: containers under construction live on an explicit stack.
    JSON read()
    {
        JSON value;
        for (;;) {
            // The outer loop stands wherever a value is expected. One variable, `value`, carries
            // each finished value up to its container.
            skipSpace();
            // Expecting a value: open containers until a scalar or an empty one.
            if (!readValueOrOpen(value))
                continue; // a container was opened; read its first member
            // A value is complete: hand it to the enclosing container.
            for (;;) {
                // Climbs as long as containers end. For [[1]] the 1 goes into the inner array,
                // whose "]" makes that array the new `value`; the next round puts it into the
                // outer array, and the round after that finds the stack empty and answers.
                if (m_stack.empty()) {
                    skipSpace();
                    if (m_pos != m_size)
                        fail(QStringLiteral("unexpected text after the value"));
                    return value;
                }
                Frame &frame = m_stack.back();
                if (frame.isObject)
                    frame.members.insert(frame.key, std::move(value));
                else
                    frame.elements.append(std::move(value));
                skipSpace();
                // At the end of the data peek() gives a zero byte, which matches neither branch,
                // so the unfinished "[1" reaches the failure below.
                const char c = peek();
                if (c == ',') {
                    ++m_pos;
                    // After a comma a member has to follow: {"a":1,} fails here for want of a key,
                    // and [1,] fails in readValueOrOpen(), where "]" starts no value.
                    if (frame.isObject)
                        readKey(frame);
                    break; // read the next member's value
                }
                if (c == (frame.isObject ? '}' : ']')) {
                    ++m_pos;
                    // The members are moved out before the pop below destroys the frame that holds
                    // them.
                    value = frame.isObject ? JSON(std::move(frame.members))
                                           : JSON(std::move(frame.elements));
                    m_stack.pop_back();
                    continue;
                }
                fail(frame.isObject ? QStringLiteral("expected \",\" or \"}\"")
                                    : QStringLiteral("expected \",\" or \"]\""));
            }
        }
    }

private:
    // A container being read. `isObject` decides whether `members` or `elements` is filled; `key`
    // is the key whose value is being read. A repeated key overwrites the earlier member when its
    // value arrives.
    struct Frame
    {
        bool isObject = false;
        JSON::Array elements;
        JSON::Object members;
        QString key;
    };

    [[noreturn]] void fail(const QString &reason) const { throw JSONError(reason, m_pos); }

    // The zero byte at the end of the data starts no token, so callers can compare without
    // checking the bounds first.
    char peek() const { return m_pos < m_size ? m_data[m_pos] : '\0'; }

    void skipSpace()
    {
        while (m_pos < m_size) {
            const char c = m_data[m_pos];
            if (c != ' ' && c != '\t' && c != '\n' && c != '\r')
                break;
            ++m_pos;
        }
    }

    // True with value set for a complete value; false after opening a container
    // that has members still to read.
    bool readValueOrOpen(JSON &value)
    {
        if (m_pos >= m_size)
            fail(QStringLiteral("unexpected end of data"));
        const char c = m_data[m_pos];
        if (c == '{' || c == '[') {
            // Counts the containers already open, before it is known whether this one is empty; at
            // the limit even "[]" is refused.
            if (static_cast<int>(m_stack.size()) >= JSON::maxDepth)
                fail(QStringLiteral("nesting too deep"));
            ++m_pos;
            const bool isObject = c == '{';
            skipSpace();
            if (peek() == (isObject ? '}' : ']')) {
                ++m_pos;
                value = isObject ? JSON(JSON::Object()) : JSON(JSON::Array());
                return true;
            }
            m_stack.emplace_back();
            m_stack.back().isObject = isObject;
            // The first key is read right here, so that read() finds a value next, in objects as
            // in arrays.
            if (isObject)
                readKey(m_stack.back());
            return false;
        }
        if (c == '"') {
            value = JSON(readString());
            return true;
        }
        if (c == '-' || (c >= '0' && c <= '9')) {
            value = readNumber();
            return true;
        }
        // A word matches by its prefix: in "truex" the "true" is taken and the caller then rejects
        // the "x".
        if (readWord("true")) {
            value = JSON(true);
            return true;
        }
        if (readWord("false")) {
            value = JSON(false);
            return true;
        }
        if (readWord("null")) {
            value = JSON();
            return true;
        }
        fail(QStringLiteral("unexpected character"));
    }

    void readKey(Frame &frame)
    {
        skipSpace();
        if (peek() != '"')
            fail(QStringLiteral("expected a key"));
        frame.key = readString();
        skipSpace();
        if (peek() != ':')
            fail(QStringLiteral("expected \":\""));
        ++m_pos;
    }

    bool readWord(std::string_view word)
    {
        if (m_size - m_pos < static_cast<qsizetype>(word.size()))
            return false;
        if (std::string_view(m_data + m_pos, word.size()) != word)
            return false;
        m_pos += static_cast<qsizetype>(word.size());
        return true;
    }

    JSON readNumber()
    {
        const qsizetype start = m_pos;
        bool isInteger = true;
        if (peek() == '-')
            ++m_pos;
        // A leading zero stands alone: "012" is read as 0, and the caller rejects the "12" that
        // follows.
        if (peek() == '0') {
            ++m_pos;
        } else if (peek() >= '1' && peek() <= '9') {
            while (peek() >= '0' && peek() <= '9')
                ++m_pos;
        } else {
            fail(QStringLiteral("malformed number"));
        }
        if (peek() == '.') {
            isInteger = false;
            ++m_pos;
            // A point needs a digit after it, so "1." is malformed; the exponent below has the
            // same rule.
            if (!(peek() >= '0' && peek() <= '9'))
                fail(QStringLiteral("malformed number"));
            while (peek() >= '0' && peek() <= '9')
                ++m_pos;
        }
        if (peek() == 'e' || peek() == 'E') {
            isInteger = false;
            ++m_pos;
            if (peek() == '+' || peek() == '-')
                ++m_pos;
            if (!(peek() >= '0' && peek() <= '9'))
                fail(QStringLiteral("malformed number"));
            while (peek() >= '0' && peek() <= '9')
                ++m_pos;
        }
        const std::string_view token(m_data + start, static_cast<size_t>(m_pos - start));
        if (isInteger) {
            // Read as an integer first, so that all 64 bits stay exact. 9223372036854775808 is one
            // too large, fails here and goes on as a double.
            int64_t integer = 0;
            const auto [end, error]
                = std::from_chars(token.data(), token.data() + token.size(), integer);
            if (error == std::errc() && end == token.data() + token.size())
                return JSON(integer);
            // Beyond 64 bits: a number all the same, read as a double as other readers do.
        }
        const std::optional<double> number = readDouble(token);
        if (!number) {
            // Back to the number's first byte, so that the error points at the number and not
            // behind it.
            m_pos = start;
            fail(QStringLiteral("number out of range"));
        }
        // 2.0 and 1e3 become the integers 2 and 1000. The limit lies below 2^53, where doubles
        // still hold whole numbers exactly; 1e16 stays floating.
        if (std::round(*number) == *number && std::fabs(*number) < kIntegerReadLimit)
            return JSON(static_cast<int64_t>(*number));
        return JSON(*number);
    }

    unsigned readHex4()
    {
        if (m_size - m_pos < 4)
            fail(QStringLiteral("truncated escape"));
        unsigned value = 0;
        for (int i = 0; i < 4; ++i) {
            const char c = m_data[m_pos++];
            // Each digit shifts the earlier ones up by four bits: "00e9" ends as 0xE9.
            value <<= 4;
            if (c >= '0' && c <= '9')
                value |= static_cast<unsigned>(c - '0');
            else if (c >= 'a' && c <= 'f')
                value |= static_cast<unsigned>(c - 'a' + 10);
            else if (c >= 'A' && c <= 'F')
                value |= static_cast<unsigned>(c - 'A' + 10);
            else
                fail(QStringLiteral("malformed escape"));
        }
        return value;
    }

    // Length of the well-formed UTF-8 sequence at m_pos, or 0.
    int utf8SequenceLength() const
    {
        // A position past the end reads as 0, which is no continuation byte, so a sequence cut off
        // by the end of the data counts as malformed.
        const auto at = [this](qsizetype i) {
            return m_pos + i < m_size ? static_cast<unsigned char>(m_data[m_pos + i]) : 0u;
        };
        const unsigned b0 = at(0);
        const auto cont = [](unsigned b) {
            return (b & 0xC0) == 0x80;
        };
        // 0xC0 and 0xC1 are left out because they could start nothing but overlong forms. "é" is
        // C3 A9 and gives 2.
        if (b0 >= 0xC2 && b0 <= 0xDF)
            return cont(at(1)) ? 2 : 0;
        if (b0 >= 0xE0 && b0 <= 0xEF) {
            const unsigned b1 = at(1);
            if (!cont(b1) || !cont(at(2)))
                return 0;
            if (b0 == 0xE0 && b1 < 0xA0)
                return 0; // overlong
            if (b0 == 0xED && b1 >= 0xA0)
                return 0; // surrogate
            return 3;
        }
        if (b0 >= 0xF0 && b0 <= 0xF4) {
            const unsigned b1 = at(1);
            if (!cont(b1) || !cont(at(2)) || !cont(at(3)))
                return 0;
            if (b0 == 0xF0 && b1 < 0x90)
                return 0; // overlong
            if (b0 == 0xF4 && b1 >= 0x90)
                return 0; // beyond U+10FFFF
            return 4;
        }
        // Stray continuation bytes and lead bytes above 0xF4 end up here.
        return 0;
    }

    QString readString()
    {
        ++m_pos; // opening quotation mark
        QString result;
        // Plain characters are gathered as a run and decoded together. In "a\nb" the run "a" is
        // appended at the backslash, then the line feed, and a new run starts at "b" and is
        // appended at the closing quotation mark.
        qsizetype runStart = m_pos;
        const auto flushRun = [&] {
            if (m_pos > runStart)
                result.append(fromUtf8KeepingBom(m_data + runStart, m_pos - runStart));
        };
        for (;;) {
            if (m_pos >= m_size)
                fail(QStringLiteral("unterminated string"));
            const auto byte = static_cast<unsigned char>(m_data[m_pos]);
            if (byte == '"') {
                flushRun();
                ++m_pos;
                return result;
            }
            if (byte < 0x20)
                fail(QStringLiteral("control character in string"));
            if (byte < 0x80) {
                if (byte != '\\') {
                    ++m_pos;
                    continue;
                }
                flushRun();
                ++m_pos;
                readEscape(result);
                runStart = m_pos;
                continue;
            }
            // Checked before decoding, because fromUtf8() would quietly put a replacement
            // character in place of bad bytes.
            const int length = utf8SequenceLength();
            if (length == 0)
                fail(QStringLiteral("invalid UTF-8"));
            // Skips the whole sequence; a continuation byte looked at by itself would be refused.
            m_pos += length;
        }
    }

    void readEscape(QString &result)
    {
        if (m_pos >= m_size)
            fail(QStringLiteral("truncated escape"));
        const char c = m_data[m_pos++];
        switch (c) {
        case '"':
            result.append(u'"');
            return;
        case '\\':
            result.append(u'\\');
            return;
        case '/':
            result.append(u'/');
            return;
        case 'b':
            result.append(u'\b');
            return;
        case 'f':
            result.append(u'\f');
            return;
        case 'n':
            result.append(u'\n');
            return;
        case 'r':
            result.append(u'\r');
            return;
        case 't':
            result.append(u'\t');
            return;
        case 'u':
            break;
        default:
            fail(QStringLiteral("malformed escape"));
        }
        const unsigned unit = readHex4();
        // A low surrogate is valid just after a high one, and the branch below consumes those
        // together, so one met here is alone.
        if (unit >= 0xDC00 && unit <= 0xDFFF)
            fail(QStringLiteral("unpaired surrogate"));
        if (unit >= 0xD800 && unit <= 0xDBFF) {
            if (!(m_size - m_pos >= 2 && m_data[m_pos] == '\\' && m_data[m_pos + 1] == 'u'))
                fail(QStringLiteral("unpaired surrogate"));
            m_pos += 2;
            const unsigned low = readHex4();
            if (low < 0xDC00 || low > 0xDFFF)
                fail(QStringLiteral("unpaired surrogate"));
            result.append(QChar(static_cast<char16_t>(unit)));
            result.append(QChar(static_cast<char16_t>(low)));
            return;
        }
        result.append(QChar(static_cast<char16_t>(unit)));
    }

    const char *m_data;
    qsizetype m_size;
    qsizetype m_pos = 0;
    std::vector<Frame> m_stack;
};

JSON JSON::parsing(const QByteArray &bytes)
{
    return JSONReader(bytes).read();
}

std::optional<JSON> JSON::tryParsing(const QByteArray &bytes)
{
    // JSONError alone means malformed input; other exceptions, such as running out of memory, pass
    // through.
    try {
        return parsing(bytes);
    } catch (const JSONError &) {
        return std::nullopt;
    }
}
