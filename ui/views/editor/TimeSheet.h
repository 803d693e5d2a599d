#pragma once

#include "core/documents/TimeInvoicing.h"
#include "core/values/DocumentLanguage.h"

#include <QList>
#include <QLocale>
#include <QSet>
#include <QString>
#include <QUuid>

#include <cstdint>
#include <functional>
#include <optional>

class Client;
class TimeEntry;

// What the tracked-time sheet starts from: the entries it may bill (records of the main
// context, earliest start first, every one chosen at first), the rate, rounding and texts.
struct TimeSheetRequest
{
    QString title;
    QList<TimeEntry *> candidates;
    Client *client = nullptr; // of the main context; null without one
    int64_t hourlyRate = 0; // minor units of currencyCode
    QString currencyCode;
    int64_t roundingMinutes = 0;
    DocumentLanguage language = DocumentLanguage::english;
    QLocale locale;
};

// What the user confirmed in the sheet.
struct TimeSheetAnswer
{
    QSet<QUuid> chosen;
    TimeInvoicing::Grouping grouping = TimeInvoicing::Grouping::byProject;
    int64_t hourlyRate = 0;
    int64_t roundingMinutes = 0;
};

// Shows the tracked-time sheet for a request and answers once: with what the user confirmed,
// or none when the sheet was cancelled or dismissed. The line items section adds the lines;
// the sheet adds nothing anywhere.
class TimeSheet
{
public:
    using Answer = std::function<void(const std::optional<TimeSheetAnswer> &)>;

    virtual ~TimeSheet() = default;

    virtual void show(const TimeSheetRequest &request, Answer answer) = 0;

    // The confirming button's title for the number of chosen entries.
    [[nodiscard]] static QString actionTitle(qsizetype chosen);
};
