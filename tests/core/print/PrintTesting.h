#pragma once

#include "core/model/Business.h"
#include "core/model/DataModel.h"
#include "core/store/Context.h"
#include "core/store/Store.h"

#include <QDate>
#include <QDateTime>
#include <QTime>
#include <QTimeZone>

// An in-memory store over the current model with one business, for tests that print records.
class PrintStore
{
public:
    PrintStore()
        : m_store(DataModel::model(), Store::Location::inMemory(), options())
        , m_business(insert<Business>())
    { }

    [[nodiscard]] Store &store() { return m_store; }
    [[nodiscard]] Context *context() const { return m_store.viewContext(); }
    [[nodiscard]] Business &business() const { return *m_business; }

    template<class T>
    T *insert()
    {
        return context()->insertNew<T>();
    }

    static QTimeZone berlin() { return QTimeZone("Europe/Berlin"); }

    // Noon in Berlin on the day, so the printed day is the same in any nearby zone.
    static QDateTime day(int year, int month, int dayOfMonth)
    {
        return QDateTime(QDate(year, month, dayOfMonth), QTime(12, 0), berlin()).toUTC();
    }

private:
    static Store::Options options()
    {
        Store::Options result;
        result.remoteChangePollIntervalMs = 0;
        return result;
    }

    Store m_store;
    Business *m_business;
};
