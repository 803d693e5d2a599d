#pragma once

#include "ui/models/clients/ClientsModel.h"
#include "ui/views/clients/ClientsView.h"
#include "ui/views/main/DialogPresenter.h"

#include "core/model/Business.h"
#include "core/model/DataModel.h"
#include "core/store/Context.h"
#include "core/store/Store.h"

#include <QLocale>
#include <QSize>
#include <QVBoxLayout>
#include <QWidget>

// The Clients screen shown in a window of `size` over a library in memory whose business is in
// Germany, as the window benchmarks drive it. Nobody else writes the library, so it isn't
// polled for changes.
struct ClientsScreen
{
    static Store::Options quiet()
    {
        Store::Options options;
        options.remoteChangePollIntervalMs = 0;
        return options;
    }

    Store store {DataModel::model(), Store::Location::inMemory(), quiet()};
    Business *business = store.viewContext()->insertNew<Business>();
    ClientsModel model {
        store.viewContext(), business, QLocale(QLocale::English, QLocale::UnitedStates)};
    QWidget host;
    DialogPresenter presenter {&host};
    ClientsView *view = nullptr;

    explicit ClientsScreen(QSize size)
    {
        business->setCountryCode(QStringLiteral("DE"));
        business->setCurrencyCode(QStringLiteral("EUR"));
        host.resize(size);
        auto *layout = new QVBoxLayout(&host);
        layout->setContentsMargins(0, 0, 0, 0);
        view = new ClientsView(&model, &presenter);
        layout->addWidget(view);
        host.show();
    }
};
