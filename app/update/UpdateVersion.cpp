/*
 * Parses dotted version numbers and orders them part by part.
 */
#include "app/update/UpdateVersion.h"

#include <charconv>

namespace {

constexpr qsizetype kMaximumParts = 4;
constexpr qsizetype kMaximumDigits = 9; // keeps every part inside 32 bits

} // namespace

UpdateVersion::UpdateVersion(QString text, QList<uint32_t> parts)
    : m_text(std::move(text))
    , m_parts(std::move(parts))
{ }

std::optional<UpdateVersion> UpdateVersion::parse(QStringView text)
{
    const QList<QStringView> fields = text.split(u'.');
    if (fields.size() > kMaximumParts)
        return std::nullopt;
    QList<uint32_t> parts;
    for (QStringView field : fields) {
        if (field.isEmpty() || field.size() > kMaximumDigits)
            return std::nullopt;
        // toLatin1() turns a character outside Latin-1 into a question mark, so digits of other
        // scripts fail the test below.
        const QByteArray digits = field.toLatin1();
        for (char c : digits) {
            if (c < '0' || c > '9')
                return std::nullopt;
        }
        uint32_t value = 0;
        // The result needs no check: only digits are left, and nine of them reach at most
        // 999,999,999, well inside uint32_t.
        std::from_chars(digits.constData(), digits.constData() + digits.size(), value);
        parts.append(value);
    }
    return UpdateVersion(text.toString(), std::move(parts));
}

std::strong_ordering UpdateVersion::operator<=>(const UpdateVersion &other) const
{
    const qsizetype count = std::max(m_parts.size(), other.m_parts.size());
    for (qsizetype i = 0; i < count; ++i) {
        const uint32_t mine = i < m_parts.size() ? m_parts[i] : 0;
        const uint32_t theirs = i < other.m_parts.size() ? other.m_parts[i] : 0;
        if (mine != theirs)
            return mine <=> theirs;
    }
    return std::strong_ordering::equal;
}
