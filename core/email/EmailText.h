#pragma once

#include <QHashFunctions>
#include <QString>

// The subject and body of one e-mail kind in one language, with placeholders or filled. The
// body's line breaks are line feeds.
struct EmailText
{
    QString subject;
    QString body;

    bool operator==(const EmailText &) const = default;
};

[[nodiscard]] inline size_t qHash(const EmailText &text, size_t seed = 0) noexcept
{
    return qHashMulti(seed, text.subject, text.body);
}
