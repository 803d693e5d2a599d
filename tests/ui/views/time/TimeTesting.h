#pragma once

#include "ui/models/time/TimeTracker.h"

#include "core/model/Business.h"
#include "core/model/Client.h"
#include "core/model/Project.h"
#include "core/model/TimeEntry.h"
#include "tests/core/model/RecordTesting.h"
#include "tests/support/ManualTimer.h"

#include <QCoreApplication>
#include <QDateTime>
#include <QTimeZone>

#include <memory>
#include <optional>

// Instants of March 2026 in Berlin, as the tests' zone cuts days.
inline QDateTime timeAt(int day, int hour, int minute = 0, int month = 3)
{
    return QDateTime(QDate(2026, month, day), QTime(hour, minute), QTimeZone("Europe/Berlin"))
        .toUTC();
}

// A business (EUR, 80.00 an hour), the tracker over the main context with a clock the test
// sets and a ticker it fires, and makers of clients, projects and entries.
class TimeFixture
{
public:
    TimeFixture()
    {
        business = store.insert<Business>();
        business->setCurrencyCode(QStringLiteral("EUR"));
        business->setCountryCode(QStringLiteral("DE"));
        business->setLanguageCode(QStringLiteral("en"));
        business->setHourlyRateMinorUnits(8000);
        auto ticker = std::make_unique<ManualTimer>();
        timer = ticker.get();
        tracker = std::make_unique<TimeTracker>(
            store.context(), business, [this] { return clock; },
            DayCalendar(QCalendar(), QTimeZone("Europe/Berlin")), std::move(ticker));
    }

    [[nodiscard]] Context *context() const { return store.context(); }

    Client *client(const QString &name)
    {
        Client *made = Client::create(context(), *business);
        made->setName(name);
        return made;
    }

    Project *project(const QString &name, bool archived = false)
    {
        auto *made = store.insert<Project>();
        made->setUuid(QUuid::createUuid());
        made->setName(name);
        made->setIsArchived(archived);
        return made;
    }

    TimeEntry *entry(std::optional<QDateTime> start, std::optional<QDateTime> end,
        Client *client = nullptr, Project *project = nullptr, const QString &note = {})
    {
        auto *made = store.insert<TimeEntry>();
        made->setUuid(QUuid::createUuid());
        made->setStart(start);
        made->setEnd(end);
        made->setClient(client);
        made->setProject(project);
        made->setNote(note);
        made->setIsBillable(true);
        return made;
    }

    // Runs the refreshes the tracker posted for the changes so far.
    void nextTurn() const
    {
        context()->processPendingChanges();
        QCoreApplication::sendPostedEvents();
        QCoreApplication::processEvents();
    }

    // Moves the clock on and lets the ticker tick once.
    void tick(qint64 seconds)
    {
        clock = clock.addSecs(seconds);
        timer->fire();
    }

    InMemoryStore store;
    Business *business = nullptr;
    QDateTime clock = timeAt(3, 12);
    ManualTimer *timer = nullptr;
    std::unique_ptr<TimeTracker> tracker;
};
