#pragma once

#include "core/backup/DataArchive.h"
#include "core/model/DataModel.h"
#include "core/store/Context.h"
#include "core/store/FetchRequest.h"
#include "core/store/Predicate.h"
#include "core/store/Record.h"
#include "core/store/Store.h"
#include "core/sync/ChangeExporter.h"
#include "core/sync/ChangeImporter.h"
#include "core/sync/SyncCoordinator.h"
#include "core/sync/SyncEngine.h"
#include "tests/support/ManualTimer.h"

#include <QCoreApplication>
#include <QDeadlineTimer>
#include <QDir>
#include <QString>
#include <QThread>

#include <gtest/gtest.h>

#include <memory>

// The data export of a context, each entity's records as sorted texts: what two computers
// must agree on, whatever order their rows were made in.
inline QMap<QString, QStringList> exportedRecords(Context &context)
{
    const JSON archive
        = *JSON::tryParsing(DataArchive::exportArchive(context, QStringLiteral("1"), QDateTime()));
    QMap<QString, QStringList> records;
    const JSON::Object members = *archive[QStringLiteral("records")].value().object();
    for (auto entity = members.cbegin(); entity != members.cend(); ++entity) {
        QStringList texts;
        for (const JSON &record : *entity->array())
            texts.append(QString::fromUtf8(record.encoded()));
        texts.sort();
        if (!texts.isEmpty())
            records.insert(entity.key(), texts);
    }
    return records;
}

// One computer of a sync test: a data folder with the app's store, its remote-change
// processing and clean-up, and the sync folder's exporter and importer.
class SyncComputer
{
public:
    SyncComputer(const QString &data, const QString &shared)
        : m_data(data)
        , m_shared(shared)
    {
        QDir().mkpath(data);
        QDir().mkpath(shared);
        Store::Options options;
        options.remoteChangePollIntervalMs = 0;
        m_store = std::make_unique<Store>(
            DataModel::model(), Store::Location::directory(data), options);
        m_coordinator = std::make_unique<SyncCoordinator>(
            m_store.get(), data, std::make_unique<ManualTimer>());
        m_importer = std::make_unique<ChangeImporter>(DataModel::model(), data, SyncFolder(shared));
    }
    ~SyncComputer()
    {
        m_engine.reset();
        m_importer.reset();
        m_coordinator.reset();
    }

    [[nodiscard]] Store &store() const { return *m_store; }
    [[nodiscard]] Context *view() const { return m_store->viewContext(); }
    [[nodiscard]] ChangeImporter &importer() const { return *m_importer; }
    [[nodiscard]] const QString &data() const { return m_data; }

    // Writes what changed here; whether it wrote a file.
    bool exportChanges()
    {
        m_store->save();
        return ChangeExporter(*m_store, SyncFolder(m_shared)).run().records > 0;
    }
    // Applies the others' files and lets the app take them in, as the app does after a run.
    ChangeImporter::Result importChanges()
    {
        ChangeImporter::Result result = m_importer->runNow();
        (void)m_coordinator->remoteChanges().process();
        return result;
    }
    // One run of the app's engine on this computer's folder (started on the first), then the
    // app's take-up of what it imported; failed phases are test failures. False when the run
    // didn't end within 60 s.
    bool runEngine()
    {
        if (!m_engine) {
            // Saves don't start runs by themselves here: the test says when a computer syncs.
            m_engine = std::make_unique<SyncEngine>(
                m_store.get(), m_data, m_shared, std::make_unique<ManualTimer>());
            QObject::connect(m_engine.get(), &SyncEngine::syncEvent, m_engine.get(),
                [](const SyncEvent &event) {
                    if (event.error)
                        ADD_FAILURE() << event.error->what();
                });
        }
        m_store->save();
        const int before = m_engine->runs();
        if (m_engine->isStarted())
            m_engine->syncNow();
        else
            m_engine->start();
        const QDeadlineTimer deadline(60000);
        while (m_engine->runs() == before || m_engine->isRunning()) {
            if (deadline.hasExpired())
                return false;
            QCoreApplication::processEvents(QEventLoop::AllEvents, 20);
            QThread::msleep(5);
        }
        (void)m_coordinator->remoteChanges().process();
        cleanUp();
        return true;
    }
    void cleanUp()
    {
        (void)m_coordinator->cleanUpNow();
        m_store->save();
    }

    [[nodiscard]] QList<Record *> all(
        const QString &entity, const Predicate &predicate = Predicate()) const
    {
        FetchRequest request;
        request.entityName = entity;
        request.predicate = predicate;
        return view()->fetch(request);
    }
    // The record with this uuid when there is exactly one.
    [[nodiscard]] Record *one(const QString &entity, const QUuid &uuid) const
    {
        const QList<Record *> found
            = all(entity, Predicate::equal(QStringLiteral("uuid"), QVariant(uuid)));
        return found.size() == 1 ? found.front() : nullptr;
    }

    [[nodiscard]] QMap<QString, QStringList> exported() const { return exportedRecords(*view()); }

private:
    QString m_data;
    QString m_shared;
    std::unique_ptr<Store> m_store;
    std::unique_ptr<SyncCoordinator> m_coordinator;
    std::unique_ptr<ChangeImporter> m_importer;
    std::unique_ptr<SyncEngine> m_engine;
};

// A record made on `computer` with these values and links, not saved.
inline Record *insert(SyncComputer &computer, const char *entity, const QVariantMap &values = {},
    const QMap<QString, Record *> &links = {})
{
    Record *record = computer.view()->insertNewObject(QString::fromLatin1(entity));
    for (auto value = values.cbegin(); value != values.cend(); ++value)
        record->setValue(value.key(), value.value());
    for (auto link = links.cbegin(); link != links.cend(); ++link)
        record->setToOne(link.key(), link.value());
    return record;
}
