/*
 * Gives a test a DocumentsModel over a store of its choice, with one business already saved. The
 * constructor fills the store first and then builds the model from the same context.
 */
#pragma once

#include "ui/models/documents/DocumentsModel.h"

#include "core/documents/DayCalendar.h"
#include "core/model/Business.h"
#include "tests/core/model/RecordTesting.h"
#include "tests/support/ManualTimer.h"

#include <QDateTime>

#include <memory>

// A documents model over an in-memory (or failing) store with a business, for the app's wiring.
template<class Storage = InMemoryStore>
class BasicDocumentsFixture
{
public:
    BasicDocumentsFixture()
    {
        Business *business = m_store.context()->template insertNew<Business>();
        business->setCurrencyCode(QStringLiteral("EUR"));
        m_store.context()->save();
        // The clock stands at noon UTC on 15 March 2025, so results don't depend on the day of the
        // run.
        model = std::make_unique<DocumentsModel>(m_store.context(), business, nullptr,
            [] { return QDateTime(QDate(2025, 3, 15), QTime(12, 0), QTimeZone::utc()); },
            DayCalendar(), std::make_unique<ManualTimer>());
    }

    [[nodiscard]] Context *context() const { return m_store.context(); }

    [[nodiscard]] Storage &storage() { return m_store; }

private:
    // Declared before the model, so it is built first and destroyed last: the model works on its
    // context.
    Storage m_store;

public:
    std::unique_ptr<DocumentsModel> model;
};

using DocumentsFixture = BasicDocumentsFixture<>;
