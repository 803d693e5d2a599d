#pragma once

#include <QHashFunctions>
#include <QUuid>

#include <cstdint>

// One of the two text fields of a line item that keyboard focus moves between: the title or
// the details of the line with that uuid.
class EditorFocus
{
public:
    enum class Field : uint8_t { title, details };

    [[nodiscard]] static EditorFocus title(const QUuid &line) { return {Field::title, line}; }
    [[nodiscard]] static EditorFocus details(const QUuid &line) { return {Field::details, line}; }

    [[nodiscard]] Field field() const { return m_field; }
    [[nodiscard]] const QUuid &line() const { return m_line; }

    bool operator==(const EditorFocus &other) const = default;

private:
    EditorFocus(Field field, const QUuid &line)
        : m_field(field)
        , m_line(line)
    { }

    Field m_field;
    QUuid m_line;
};

[[nodiscard]] inline size_t qHash(const EditorFocus &focus, size_t seed = 0) noexcept
{
    return qHashMulti(seed, static_cast<int>(focus.field()), focus.line());
}
