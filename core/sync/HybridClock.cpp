/*
 * Gives out stamps that keep rising even when the computer's clock stands still or goes back. A
 * stamp joins milliseconds, a counter and a device id. Both tick, for local events, and receive,
 * for stamps from elsewhere, move the one stored stamp forward through advance, which keeps it
 * within the text form's limits.
 */
#include "core/sync/HybridClock.h"

#include <QRegularExpression>
#include <QUuid>

#include <algorithm>

QString HybridClock::Stamp::text() const
{
    // Zero padding makes text order match number order: counter 9 is written 00009 and sorts
    // before 00010.
    return QStringLiteral("%1-%2-%3")
        .arg(milliseconds, 15, 10, QLatin1Char('0'))
        .arg(counter, 5, 10, QLatin1Char('0'))
        .arg(device);
}

std::optional<HybridClock::Stamp> HybridClock::Stamp::parsed(const QString &text)
{
    static const QRegularExpression form(QStringLiteral("^([0-9]{15})-([0-9]{5})-(.+)$"));
    const QRegularExpressionMatch match = form.match(text);
    if (!match.hasMatch())
        return std::nullopt;
    const QString device = match.captured(3);
    // Device ids are upper-case UUID text, so that text order stays stamp order.
    const QUuid uuid(device);
    // Writing the uuid back must give the same text, so lower case or braces are refused.
    if (uuid.isNull() || uuid.toString(QUuid::WithoutBraces).toUpper() != device)
        return std::nullopt;
    return Stamp {match.captured(1).toLongLong(), match.captured(2).toInt(), device};
}

std::strong_ordering HybridClock::Stamp::operator<=>(const Stamp &other) const
{
    if (const auto order = milliseconds <=> other.milliseconds; order != 0)
        return order;
    if (const auto order = counter <=> other.counter; order != 0)
        return order;
    const int compared = device.compare(other.device);
    return compared < 0 ? std::strong_ordering::less
        : compared > 0  ? std::strong_ordering::greater
                        : std::strong_ordering::equal;
}

HybridClock::HybridClock(QString device, qint64 milliseconds, int counter)
    : m_last {std::clamp<qint64>(milliseconds, 0, maxMilliseconds),
        std::clamp(counter, 0, maxCounter), std::move(device)}
{ }

HybridClock::Stamp HybridClock::tick(qint64 physical)
{
    if (physical > m_last.milliseconds && physical <= maxMilliseconds)
        m_last.milliseconds = physical, m_last.counter = 0;
    else
        advance(m_last.milliseconds, m_last.counter + 1);
    return m_last;
}

bool HybridClock::receive(const Stamp &stamp, qint64 physical)
{
    // Only a stamp too far ahead is refused, and the clock then stays untouched. An old one is
    // accepted.
    if (stamp.milliseconds > physical && stamp.milliseconds - physical > maxDriftMilliseconds)
        return false;
    const qint64 latest = std::max({m_last.milliseconds, stamp.milliseconds, physical});
    // The counter must pass every stamp that shares the latest time: 100/3 and 100/5 give 100/6.
    if (latest == m_last.milliseconds && latest == stamp.milliseconds)
        advance(latest, std::max(m_last.counter, stamp.counter) + 1);
    else if (latest == m_last.milliseconds)
        advance(latest, m_last.counter + 1);
    else if (latest == stamp.milliseconds)
        advance(latest, stamp.counter + 1);
    else
        advance(latest, 0);
    return true;
}

void HybridClock::advance(qint64 milliseconds, int counter)
{
    if (counter > maxCounter) {
        // A full counter carries into the next millisecond, so the stamp still rises.
        ++milliseconds;
        counter = 0;
    }
    if (milliseconds > maxMilliseconds) {
        // Never reached by a working clock: stand still rather than write a wider stamp.
        milliseconds = maxMilliseconds;
        counter = maxCounter;
    }
    m_last.milliseconds = milliseconds;
    m_last.counter = counter;
}
