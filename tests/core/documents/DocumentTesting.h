/*
 * Fixtures for tests that need real stored documents. A DocumentStore owns an in-memory store and
 * inserts objects into its view context, and rowOf reads a document back through that same
 * context. The free helpers fix the time zone and sort locale, so results do not depend on the
 * machine.
 */
#pragma once

#include "core/documents/DayCalendar.h"
#include "core/documents/DocumentRow.h"
#include "core/model/DataModel.h"
#include "core/model/Document.h"
#include "core/model/LineItem.h"
#include "core/store/Context.h"
#include "core/store/Store.h"
#include "core/values/LocalizedSort.h"

#include <QDateTime>
#include <QLocale>
#include <QTimeZone>

#include <gtest/gtest.h>

#include <optional>

// An in-memory store with helpers to make documents whose figures are given.
class DocumentStore
{
public:
    DocumentStore()
        : m_store(DataModel::model(), Store::Location::inMemory(), options())
    { }

    [[nodiscard]] Context *context() const { return m_store.viewContext(); }
    [[nodiscard]] Store *store() { return &m_store; }

    // A document whose computed total is `total` (one untaxed line).
    Document *document(DocumentKind kind, DocumentStatus status, int64_t total = 0)
    {
        Document *document = context()->insertNew<Document>();
        document->setKind(kind);
        document->setStatus(status);
        document->setCurrencyCode(QStringLiteral("EUR"));
        // A total of zero leaves the document without a line.
        if (total != 0)
            addLine(document, total);
        return document;
    }

    LineItem *addLine(Document *document, int64_t price)
    {
        LineItem *line = context()->insertNew<LineItem>();
        // 1000 thousandths are a quantity of one, so the line amount equals the price.
        line->setQuantityThousandths(1000);
        line->setUnitPriceMinorUnits(price);
        // The count is read before the line is attached, so the first line gets index 0 and the
        // next gets 1.
        line->setSortIndex(document->items().size());
        line->setDocument(document);
        return line;
    }

private:
    // Static because it runs in the constructor's initializer list, before m_store exists.
    static Store::Options options()
    {
        Store::Options result;
        result.remoteChangePollIntervalMs = 0;
        return result;
    }

    Store m_store;
};

namespace DocumentTesting {

inline const QTimeZone &berlin()
{
    static const QTimeZone zone("Europe/Berlin");
    return zone;
}

inline DayCalendar berlinCalendar()
{
    return DayCalendar(QCalendar(), berlin());
}

// The list's snapshot of a document, read through its context like a list reads it.
inline DocumentRow rowOf(const Document &document)
{
    const QList<DocumentRow> rows
        = DocumentRow::fetch(document.managedObjectContext(), {document.kind()},
            LocalizedSort::standardCollator(QLocale(QLocale::English, QLocale::UnitedStates)));
    for (const DocumentRow &row : rows) {
        if (row.id == document.objectID())
            return row;
    }
    // The failure is not fatal: the test goes on with a default row.
    ADD_FAILURE() << "no row for the document";
    return {};
}

// An instant given as Berlin wall-clock time.
inline QDateTime at(int year, int month, int day, int hour = 12, int minute = 0)
{
    // The same call shifts with daylight saving: noon is 11:00 UTC in January and 10:00 UTC in
    // July.
    return QDateTime(QDate(year, month, day), QTime(hour, minute), berlin()).toUTC();
}

} // namespace DocumentTesting
