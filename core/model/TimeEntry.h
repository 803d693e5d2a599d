#pragma once

#include "core/store/Record.h"

#include <QDateTime>
#include <QString>
#include <QUuid>

#include <optional>

class Client;
class Project;

// A span of tracked working time; it counts as billed once `invoiceID` holds the
// uuid of the invoice that bills it.
class TimeEntry : public Record
{
public:
    static constexpr auto entityName = "TimeEntry";
    static constexpr auto className = "QMTimeEntry";

    [[nodiscard]] QUuid uuid() const;
    [[nodiscard]] std::optional<QDateTime> createdAt() const;
    [[nodiscard]] std::optional<QDateTime> start() const;
    [[nodiscard]] std::optional<QDateTime> end() const;
    [[nodiscard]] QString note() const;
    [[nodiscard]] bool isBillable() const;
    [[nodiscard]] QUuid invoiceID() const;
    [[nodiscard]] Client *client() const;
    [[nodiscard]] Project *project() const;

    void setUuid(const QUuid &uuid);
    void setCreatedAt(const std::optional<QDateTime> &createdAt);
    void setStart(const std::optional<QDateTime> &start);
    void setEnd(const std::optional<QDateTime> &end);
    void setNote(const QString &note);
    void setIsBillable(bool isBillable);
    void setInvoiceID(const QUuid &invoiceID);
    void setClient(Client *client);
    void setProject(Project *project);
};
