#pragma once

#include "core/store/Record.h"

#include <QDateTime>
#include <QList>
#include <QLocale>
#include <QString>
#include <QUuid>

#include <optional>

class Context;
class Document;
class TimeEntry;

// A project that documents and time entries can be filed under.
class Project : public Record
{
public:
    static constexpr auto entityName = "Project";
    static constexpr auto className = "QMProject";

    [[nodiscard]] QUuid uuid() const;
    [[nodiscard]] std::optional<QDateTime> createdAt() const;
    [[nodiscard]] QString name() const;
    [[nodiscard]] bool isArchived() const;
    [[nodiscard]] QList<Document *> documents() const;
    [[nodiscard]] QList<TimeEntry *> timeEntries() const;

    void setUuid(const QUuid &uuid);
    void setCreatedAt(const std::optional<QDateTime> &createdAt);
    void setName(const QString &name);
    void setIsArchived(bool isArchived);
    void addToDocuments(Document *document);
    void removeFromDocuments(Document *document);
    void addToTimeEntries(TimeEntry *timeEntry);
    void removeFromTimeEntries(TimeEntry *timeEntry);

    // The name trimmed of spaces and tabs, or "Untitled Project" when that is empty.
    [[nodiscard]] QString displayName() const;

    // By display name in the locale's standard order; empty when the fetch fails.
    [[nodiscard]] static QList<Project *> all(
        Context *context, bool includingArchived, const QLocale &locale = QLocale());
    // None for a null id (without fetching) or when nothing matches.
    [[nodiscard]] static Project *find(const QUuid &id, Context *context);
};
