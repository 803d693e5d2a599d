#pragma once

#include "core/documents/NumberFormat.h"
#include "core/documents/NumberFormatError.h"
#include "core/documents/NumberedKind.h"

#include <QDateTime>
#include <QObject>
#include <QString>

#include <cstdint>
#include <functional>
#include <optional>

class Business;

// One numbered kind's pattern and next counter as the numbering pane edits them. A valid
// pattern is stored the moment it is typed, exactly as typed; a refused one is never stored
// and shows its complaint instead. The counter shown is always one the store holds: when the
// store can't say, or refuses a new value, the failure shows in place of a made-up counter.
// Every call into numbering uses the moment of the call, no client and the system's calendar.
// Main thread only.
class NumberFormatEditing : public QObject
{
    Q_OBJECT
    Q_PROPERTY(QString text READ text WRITE setText NOTIFY textChanged)
    Q_PROPERTY(QString complaint READ complaint NOTIFY textChanged)
    Q_PROPERTY(qint64 nextCounter READ nextCounter NOTIFY counterChanged)
    Q_PROPERTY(QString counterFailure READ counterFailure NOTIFY counterChanged)
    Q_PROPERTY(QString example READ example NOTIFY exampleChanged)

public:
    using Clock = std::function<QDateTime()>;

    // What shows under the pattern field.
    enum class Rows : uint8_t {
        // Nothing: no pattern has been read yet.
        none,
        // The complaint about the field's text, in red.
        complaint,
        // The "Next" row and the counter field.
        counter,
        // The "Next" row and the note that the counter counts per client.
        perClient,
    };

    static constexpr int64_t minimumCounter = 1;
    static constexpr int64_t maximumCounter = 999'999'999;

    // `business` must outlive the model; `now` defaults to the system clock.
    NumberFormatEditing(
        NumberedKind kind, Business *business, Clock now = {}, QObject *parent = nullptr);

    [[nodiscard]] NumberedKind kind() const { return m_kind; }
    [[nodiscard]] const QString &text() const { return m_text; }
    [[nodiscard]] const std::optional<NumberFormatError> &error() const { return m_error; }
    // The error's message; empty while the text is accepted.
    [[nodiscard]] QString complaint() const;
    [[nodiscard]] Rows rows() const;
    // "Next counter" with when the counter restarts: " this year", " today" …
    [[nodiscard]] QString counterLabel() const;
    [[nodiscard]] int64_t nextCounter() const { return m_nextCounter; }
    // Why the counter couldn't be read or set; empty when it could.
    [[nodiscard]] const QString &counterFailure() const { return m_counterFailure; }
    // Whether nextCounter holds what the store holds (false while it can't be read).
    [[nodiscard]] bool hasCounter() const { return m_hasCounter; }
    // The next number of the kind, or why none can be made.
    [[nodiscard]] const QString &example() const { return m_example; }

    // The pane shows: the field takes the stored pattern and the counter is read.
    void appear();
    // The pane goes: a refused text gives way to the stored pattern.
    void disappear();
    // Typing or a preset: stores the text when it parses, otherwise keeps the complaint.
    void setText(const QString &text);
    void loadCounter();
    // A counter handed over by the user: stored when from 1 to 999,999,999 and different from
    // the stored one; any other value puts the stored counter back.
    void setCounter(int64_t value);
    // Reads the preview again, for changes the model doesn't make itself (a pattern of
    // another kind, numbers taken meanwhile).
    void refreshExample();

signals:
    void textChanged();
    void counterChanged();
    void exampleChanged();

private:
    [[nodiscard]] std::optional<NumberFormat> parsedText() const;
    [[nodiscard]] QDateTime now() const;
    void setCounterState(int64_t counter, bool hasCounter, const QString &failure);

    const NumberedKind m_kind;
    Business *const m_business;
    const Clock m_now;
    QString m_text;
    std::optional<NumberFormatError> m_error;
    int64_t m_nextCounter = 1;
    bool m_hasCounter = true;
    QString m_counterFailure;
    QString m_example;
};

// The counter row's label for a pattern's reset; per-client counters have no such row.
[[nodiscard]] QString nextCounterLabel(NumberFormat::Reset reset);
