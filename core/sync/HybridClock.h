#pragma once

#include <QString>

#include <compare>
#include <cstdint>
#include <optional>

// Orders the changes of several computers without trusting their clocks: a stamp is the
// wall-clock time in milliseconds, a counter for events within one millisecond (or while
// the clock stands still or goes back) and the device that made it. A clock never hands
// out a stamp at or below one it made or received before.
class HybridClock
{
public:
    static constexpr int maxCounter = 99999;
    // The widest time a stamp's text has room for.
    static constexpr qint64 maxMilliseconds = 999'999'999'999'999;
    // How far another computer's stamp may be ahead of this clock: a clock set wrong by hours
    // still syncs; a stamp beyond it comes from a broken clock or a damaged file.
    static constexpr qint64 maxDriftMilliseconds = qint64(24) * 60 * 60 * 1000;

    struct Stamp
    {
        qint64 milliseconds = 0;
        int counter = 0;
        QString device;

        // "%015lld-%05d-<device>": text order is stamp order.
        [[nodiscard]] QString text() const;
        // Nothing for text of another form.
        [[nodiscard]] static std::optional<Stamp> parsed(const QString &text);

        std::strong_ordering operator<=>(const Stamp &other) const;
        bool operator==(const Stamp &other) const = default;
    };

    // `device`: this computer's id as upper-case UUID text; `milliseconds` and `counter`:
    // the last stamp's parts, as kept from an earlier run.
    explicit HybridClock(QString device, qint64 milliseconds = 0, int counter = 0);

    [[nodiscard]] const Stamp &last() const { return m_last; }

    // The stamp of a change made now (`physical`: the wall clock in ms since the epoch).
    Stamp tick(qint64 physical);
    // Takes in another computer's stamp, so every later tick comes after it. A stamp more than
    // maxDriftMilliseconds ahead of `physical` is refused (false) and changes nothing.
    [[nodiscard]] bool receive(const Stamp &stamp, qint64 physical);

private:
    // Counts one on; a full counter moves to the next millisecond, up to the widest time.
    void advance(qint64 milliseconds, int counter);

    Stamp m_last;
};
