#pragma once

#include "app/sample/SampleRendering.h"
#include "core/model/Business.h"
#include "core/model/Client.h"
#include "core/model/Document.h"
#include "tests/core/documents/DocumentTesting.h"

#include <QLocale>

#include <gtest/gtest.h>

// An in-memory store with its business, and the day the builders are run on, injected.
class SampleStore
{
public:
    SampleStore() { context->save(); }

    // The start of `now`'s day moved by `days` days, in Berlin.
    [[nodiscard]] QDateTime day(int days) const { return *calendar.addingDays(days, now); }

    template<class T>
    [[nodiscard]] QList<T *> all() const
    {
        return context->fetchAs<T>(FetchRequest {});
    }

    [[nodiscard]] QList<Document *> documents(DocumentKind kind) const
    {
        QList<Document *> result;
        for (Document *document : all<Document>()) {
            if (document->kind() == kind)
                result.append(document);
        }
        return result;
    }

    [[nodiscard]] QStringList clientNames() const
    {
        QStringList names;
        for (const Client *client : all<Client>())
            names.append(client->name());
        names.sort();
        return names;
    }

    DocumentStore store;
    Context *context = store.context();
    Business *business = Business::current(context, QLocale(QStringLiteral("de_DE")));
    DayCalendar calendar = DocumentTesting::berlinCalendar();
    QDateTime now = DocumentTesting::at(2026, 6, 15, 10, 30);
};

// The titles of a document's lines in print order, sub-lines marked with a leading "> ".
inline QStringList printedTitles(const Document &document)
{
    QStringList titles;
    for (const LineItem *line : document.linesInOrder())
        titles.append(line->parent() ? QStringLiteral("> ") + line->title() : line->title());
    return titles;
}
