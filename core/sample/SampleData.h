#pragma once

#include <QByteArray>
#include <QDateTime>
#include <QList>
#include <QLocale>
#include <QUuid>

#include <optional>

class Context;
class JSON;

// The demonstration set of the welcome: one client, one invoice and one quote with fixed
// numbers that come from no sequence, so adding it uses up no number. Main thread only.
//
// Errors are those of the store, numbering and the editing session (StoreError,
// NumberingError, DocumentSessionError), thrown on unchanged.
namespace SampleData {

// What one add() made: the client, then the invoice and the quote.
struct Added
{
    QUuid client;
    QList<QUuid> documents;

    // {"client": "…", "documents": ["…", "…"]}, UUIDs as 36-character upper-case text.
    [[nodiscard]] JSON toJSON() const;
    [[nodiscard]] QByteArray encoded() const;
    // Both keys, UUIDs of 36 characters in either case; absent for anything else.
    [[nodiscard]] static std::optional<Added> fromJSON(const JSON &json);
    [[nodiscard]] static std::optional<Added> decoding(const QByteArray &data);

    bool operator==(const Added &) const = default;
};

inline constexpr auto clientEmail = "client@example.com";

// Adds the set to the business of `context` (found or made with `locale`) and saves. All or
// nothing: the set reaches `context` only once it is complete, and when saving it fails it is
// taken out of `context` again before the error is thrown.
Added add(Context *context, const QDateTime &now = QDateTime::currentDateTimeUtc(),
    const QLocale &locale = QLocale());

// Deletes the recorded documents whatever became of them (their billed time unbilled), then
// the client unless it has other documents, saving after each of the two steps.
void remove(const Added &added, Context *context);

} // namespace SampleData
