#pragma once

#include <QList>
#include <QString>
#include <QStringView>

#include <compare>
#include <cstdint>
#include <optional>

// A release number of one to four dotted decimal parts ("1.10.0"). Parts compare as numbers and
// missing parts count as zero, so 1.10 > 1.9.2 and 1.2 == 1.2.0.
class UpdateVersion final
{
public:
    // Nothing for anything but digits and single dots (no sign, blank, suffix or empty part).
    [[nodiscard]] static std::optional<UpdateVersion> parse(QStringView text);

    [[nodiscard]] QString text() const { return m_text; }

    [[nodiscard]] std::strong_ordering operator<=>(const UpdateVersion &other) const;
    [[nodiscard]] bool operator==(const UpdateVersion &other) const
    {
        return (*this <=> other) == std::strong_ordering::equal;
    }

private:
    UpdateVersion(QString text, QList<uint32_t> parts);

    QString m_text;
    QList<uint32_t> m_parts;
};
