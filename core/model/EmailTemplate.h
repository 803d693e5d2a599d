/*
 * Declares a record with typed getters and setters over attributes kept by the Record base class.
 * It adds no data members of its own, so each setter writes straight through to that storage.
 */
#pragma once

#include "core/store/Record.h"

#include <QDateTime>
#include <QString>
#include <QUuid>

#include <optional>

// The subject and body of the e-mail sent with one kind of document in one language.
class EmailTemplate : public Record
{
public:
    static constexpr auto entityName = "EmailTemplate";
    static constexpr auto className = "QMEmailTemplate";

    [[nodiscard]] QUuid uuid() const;
    // No value when the stored attribute is invalid or null.
    [[nodiscard]] std::optional<QDateTime> modifiedAt() const;
    [[nodiscard]] qint16 kindRaw() const;
    [[nodiscard]] QString languageCode() const;
    [[nodiscard]] QString subject() const;
    [[nodiscard]] QString body() const;

    void setUuid(const QUuid &uuid);
    // Passing no value or an invalid QDateTime clears the stored date.
    void setModifiedAt(const std::optional<QDateTime> &modifiedAt);
    void setKindRaw(qint16 kindRaw);
    void setLanguageCode(const QString &languageCode);
    void setSubject(const QString &subject);
    void setBody(const QString &body);
};
