/*
 * Gives the client view tests a store, a business and a clients model in one object, with country,
 * currency and locale fixed so that expected texts don't depend on the machine.
 */
#pragma once

#include "ui/models/clients/ClientsModel.h"

#include "core/model/Business.h"
#include "core/model/Client.h"
#include "tests/core/model/RecordTesting.h"

#include <QLocale>

#include <memory>

// An in-memory store with a business in Germany and the clients model over it.
struct ClientStore
{
    ClientStore()
    {
        business->setCountryCode(QStringLiteral("DE"));
        business->setCurrencyCode(QStringLiteral("EUR"));
        // 95.00 euros an hour, counted in cents.
        business->setHourlyRateMinorUnits(9500);
    }

    Client *client(const QString &name)
    {
        Client *made = store.insert<Client>();
        made->setName(name);
        return made;
    }

    // The order matters: the business is inserted into the store, and the model needs both.
    InMemoryStore store;
    Business *const business = store.insert<Business>();
    const std::unique_ptr<ClientsModel> model = std::make_unique<ClientsModel>(
        store.context(), business, QLocale(QLocale::English, QLocale::UnitedStates));
};
