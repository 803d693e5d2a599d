#pragma once

#include <QHashFunctions>
#include <QString>
#include <QUuid>

#include <array>
#include <optional>

// One notification to post. Its key is its identity with the notification server and in the
// list of shown keys; the kind and record route a click.
class PlannedNotification final
{
public:
    // The raw values travel with the posted notification and come back on a click.
    enum class Kind { overdue, quoteExpiring, timerRunning, invoiceMade };

    static constexpr std::array<Kind, 4> allKinds {
        Kind::overdue, Kind::quoteExpiring, Kind::timerRunning, Kind::invoiceMade};

    [[nodiscard]] static QString rawValue(Kind kind);
    // No kind for any other text.
    [[nodiscard]] static std::optional<Kind> kindFromRawValue(const QString &rawValue);

    // `recordID` is the document a click opens: none for summaries and the timer.
    PlannedNotification(
        QString key, Kind kind, QString title, QString body, std::optional<QUuid> recordID);

    [[nodiscard]] const QString &key() const { return m_key; }
    [[nodiscard]] Kind kind() const { return m_kind; }
    [[nodiscard]] const QString &title() const { return m_title; }
    [[nodiscard]] const QString &body() const { return m_body; }
    [[nodiscard]] const std::optional<QUuid> &recordID() const { return m_recordID; }

    friend bool operator==(const PlannedNotification &, const PlannedNotification &) = default;

private:
    QString m_key;
    Kind m_kind;
    QString m_title;
    QString m_body;
    std::optional<QUuid> m_recordID;
};

// All five fields in their order; the record as a presence flag, then its value.
[[nodiscard]] size_t qHash(const PlannedNotification &notification, size_t seed = 0) noexcept;
