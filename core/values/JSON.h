#pragma once

#include <QByteArray>
#include <QHashFunctions>
#include <QList>
#include <QMap>
#include <QString>

#include <cstdint>
#include <functional>
#include <memory>
#include <optional>
#include <type_traits>
#include <utility>
#include <variant>

// The app's own JSON value, for assistant tool arguments and results, protocol
// messages and configuration snippets. Values are immutable and copy in constant
// time (containers are shared). The accessors are lenient and never fail: they
// accept what an assistant is likely to send (numbers as text, a comma as decimal
// mark, "yes"/"no"). Writing always sorts object keys, and the compact form is a
// single line, so protocol messages can be framed by line breaks.
//
// No operation recurses over the tree: values of any depth built in code can be
// compared, hashed, written and destroyed; reading refuses nesting beyond maxDepth.
class JSON
{
public:
    enum class Type { null, boolean, integer, floating, string, array, object };
    using Array = QList<JSON>;
    // Keys are unique; the order of members exists only in written text.
    using Object = QMap<QString, JSON>;

    static constexpr int maxDepth = 512;

    JSON() = default;
    JSON(std::nullptr_t) { }
    JSON(bool value);
    template<typename T>
    requires(
        std::is_integral_v<
            T> && !std::is_same_v<T, bool> && (std::is_signed_v<T> || sizeof(T) < sizeof(int64_t)))
        JSON(T value)
        : m_value(static_cast<int64_t>(value))
    { }
    JSON(double value);
    JSON(const QString &value);
    JSON(const char *utf8);
    JSON(Array elements);
    JSON(Object members);
    // A later pair with a key already seen replaces the earlier value.
    [[nodiscard]] static JSON fromPairs(const QList<std::pair<QString, JSON>> &pairs);

    JSON(const JSON &) = default;
    JSON &operator=(const JSON &) = default;
    // A moved-from value is null.
    JSON(JSON &&other) noexcept;
    JSON &operator=(JSON &&other) noexcept;
    ~JSON();

    // Reads standard JSON (RFC 8259) in UTF-8; any value may stand at the top level.
    // A number without fraction or exponent reads as an integer (beyond 64 bits, as a
    // double), and so does any other whole number below 9e15 in magnitude. Throws
    // JSONError for anything else, for numbers beyond the range of a double, and
    // nesting deeper than maxDepth.
    [[nodiscard]] static JSON parsing(const QByteArray &bytes);
    // The same, answering absent instead of throwing.
    [[nodiscard]] static std::optional<JSON> tryParsing(const QByteArray &bytes);

    [[nodiscard]] Type type() const;
    [[nodiscard]] bool isNull() const { return type() == Type::null; }

    [[nodiscard]] std::optional<Object> object() const;
    [[nodiscard]] std::optional<Array> array() const;
    // The member under key of an object; absent for a missing key or a non-object.
    [[nodiscard]] std::optional<JSON> operator[](const QString &key) const;

    // Text as stored; an integer's digits; a double's decimalText. No form for
    // booleans.
    [[nodiscard]] std::optional<QString> string() const;
    // string() trimmed of white space and line breaks; absent when nothing is left.
    [[nodiscard]] std::optional<QString> text() const;
    // Numbers as they are; text read as a number (a comma counts as a point;
    // hexadecimal text and numbers beyond the range of a double give nothing).
    [[nodiscard]] std::optional<double> doubleValue() const;
    // doubleValue() rounded halves away from zero, when finite and within 64 bits;
    // integer payloads pass through a double too (2^53 + 1 gives 2^53).
    [[nodiscard]] std::optional<int64_t> intValue() const;
    // Booleans; integers (non-zero is true); "true"/"yes"/"1" and "false"/"no"/"0"
    // in any letter case.
    [[nodiscard]] std::optional<bool> boolValue() const;
    // The exact payload of an integer value only, for readers that must not lose
    // precision (stored amounts).
    [[nodiscard]] std::optional<int64_t> intPayload() const;

    // How a forward slash in a string is written: as it is, or as "\/" (for readers that
    // expect the escaped form).
    enum class Slashes { plain, escaped };
    // How a character beyond ASCII in a string is written: as its UTF-8 bytes, or as "\u"
    // escapes of its UTF-16 units, which keep the text ASCII (readers decode that much faster).
    enum class NonASCII { utf8, escaped };
    // Object members in ascending key order at every depth. Compact is one line without white
    // space; pretty indents by two spaces and writes " : " after a key. A value that holds a
    // non-finite double has no JSON form and gives "null".
    [[nodiscard]] QByteArray encoded(bool pretty = false, Slashes slashes = Slashes::plain,
        NonASCII nonASCII = NonASCII::utf8) const;
    [[nodiscard]] QString description() const;

    // "%.10f" without trailing zeros or a trailing point: 2.5 gives "2.5", 100
    // gives "100", 1e-11 gives "0", -0.0 gives "-0".
    [[nodiscard]] static QString decimalText(double value);

    // Same case and equal payloads: int 1 differs from double 1.0, doubles compare
    // numerically (NaN equals nothing), texts by canonical equivalence.
    bool operator==(const JSON &other) const;

private:
    friend size_t qHash(const JSON &value, size_t seed) noexcept;
    friend class JSONWriter;
    friend class JSONReader;

    using Value = std::variant<std::monostate, bool, int64_t, double, QString,
        std::shared_ptr<Array>, std::shared_ptr<Object>>;

    [[nodiscard]] const Array *arrayPointer() const;
    [[nodiscard]] const Object *objectPointer() const;
    // Moves the children of containers that die with this value into a work list,
    // so that destroying a deep tree never recurses.
    void releaseChildren();

    Value m_value;
};

[[nodiscard]] size_t qHash(const JSON &value, size_t seed = 0) noexcept;

template<>
struct std::hash<JSON>
{
    size_t operator()(const JSON &value) const noexcept { return qHash(value); }
};
