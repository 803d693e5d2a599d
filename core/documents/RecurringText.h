#pragma once

#include "core/documents/DatePeriod.h"
#include "core/values/DocumentLanguage.h"
#include "core/values/SystemZone.h"

#include <QDateTime>
#include <QLocale>
#include <QString>
#include <QTimeZone>

#include <optional>

// Fills the placeholders "{month}", "{year}" and "{period}" in the texts of an
// invoice made from a recurring template. Month and date words follow the
// given locale; with a billing period, month and year name the period's start.
namespace RecurringText {

[[nodiscard]] QString fill(const QString &text, const QDateTime &issueDate,
    const std::optional<DatePeriod> &period, DocumentLanguage language, const QLocale &locale,
    const QTimeZone &timeZone = SystemZone::current());

} // namespace RecurringText
