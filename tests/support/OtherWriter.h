#pragma once

#include "core/model/DataModel.h"
#include "core/store/Context.h"
#include "core/store/Record.h"
#include "core/store/Store.h"
#include "core/sync/SyncCoordinator.h"
#include "tests/support/ManualTimer.h"

#include <QCoreApplication>
#include <QElapsedTimer>
#include <QString>

#include <functional>
#include <memory>

// Another computer's writes into a library, as its sync import saves them: a second store on the
// same file, under the author "sync", and the app's side that takes them in (the sync
// coordinator's remote-change processing on the app's store, as the composition root wires it).
// Needs core_sync. `app` must be a store on `folder` and outlive this.
class OtherWriter
{
public:
    OtherWriter(Store &app, const QString &folder)
        : m_coordinator(
            std::make_unique<SyncCoordinator>(&app, folder, std::make_unique<ManualTimer>()))
        , m_store(DataModel::model(), Store::Location::directory(folder), quiet())
    {
        m_coordinator->start();
        m_store.viewContext()->setTransactionAuthor(QStringLiteral("sync"));
    }
    // The writes alone, for an app whose own coordinator takes them in.
    explicit OtherWriter(const QString &folder)
        : m_store(DataModel::model(), Store::Location::directory(folder), quiet())
    {
        m_store.viewContext()->setTransactionAuthor(QStringLiteral("sync"));
    }

    [[nodiscard]] Context *context() const { return m_store.viewContext(); }

    // The other store's record for one saved in the app's store.
    template<class T>
    [[nodiscard]] T *theirs(const Record &mine) const
    {
        const std::optional<ObjectID> id
            = m_store.managedObjectID(mine.objectID().uriRepresentation());
        return id ? dynamic_cast<T *>(context()->existingObject(*id)) : nullptr;
    }

    void save() { m_store.save(); }

    // Turns the event loop until `done`, at most 5 s; whether it got done.
    static bool waitUntil(const std::function<bool()> &done)
    {
        QElapsedTimer clock;
        clock.start();
        while (!done() && clock.elapsed() < 5000)
            QCoreApplication::processEvents(QEventLoop::AllEvents, 20);
        return done();
    }

private:
    static Store::Options quiet()
    {
        Store::Options options;
        options.remoteChangePollIntervalMs = 0;
        return options;
    }

    std::unique_ptr<SyncCoordinator> m_coordinator; // null when the app brings its own
    Store m_store;
};
