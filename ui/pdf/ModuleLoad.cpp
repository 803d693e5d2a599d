/*
 * Runs a blocking load on a worker thread and hands its result back to the owner's thread. start()
 * spawns the thread, the load fills a shared Outcome, and the finished handler copies that into
 * m_outcome before signalling.
 */
#include "ui/pdf/ModuleLoad.h"

#include <QLibrary>
#include <QThread>

#include <exception>
#include <memory>

ModuleLoad::ModuleLoad(QObject *parent)
    : QObject(parent)
{ }

ModuleLoad::~ModuleLoad()
{
    if (m_thread)
        m_thread->wait();
}

ModuleLoad::Load ModuleLoad::library(const QString &path, const char *symbol)
{
    return [path, symbol]() -> Outcome {
        // Destroying a QLibrary doesn't unload the library, so the returned pointer stays valid
        // after this local goes.
        QLibrary module(path);
        if (QFunctionPointer function = module.resolve(symbol))
            return {function, QString()};
        return {nullptr, module.errorString()};
    };
}

void ModuleLoad::start(Load load)
{
    if (m_thread || function())
        return;
    auto outcome = std::make_shared<Outcome>();
    m_thread = QThread::create([load = std::move(load), outcome] {
        // Nothing may leave the thread's function: it would end the process.
        try {
            *outcome = load();
        } catch (const std::exception &error) {
            *outcome = {nullptr, QString::fromUtf8(error.what())};
        } catch (...) {
            *outcome = {nullptr, tr("Unknown error.")};
        }
    });
    // Goes with this object, which waits for it first.
    m_thread->setParent(this);
    m_thread->setObjectName(QStringLiteral("Module load"));
    // With `this` as context the handler runs on this object's thread, so m_outcome needs no lock.
    connect(m_thread, &QThread::finished, this, [this, outcome] {
        m_thread->deleteLater();
        // Cleared before the signal, so a slot may call start() again after a failure.
        m_thread = nullptr;
        m_outcome = *outcome;
        emit finished();
    });
    m_thread->start();
}

#include "moc_ModuleLoad.cpp"
