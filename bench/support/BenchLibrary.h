#pragma once

#include "core/model/Business.h"
#include "core/model/Client.h"
#include "core/model/Document.h"
#include "core/model/Project.h"
#include "core/store/Context.h"
#include "core/store/Store.h"

#include <QDateTime>
#include <QList>

// The large library the benchmarks share: one business, 500 clients, 50 projects and
// 50,000 documents of every kind and status.
namespace BenchLibrary {

constexpr int documentCount = 50'000;
constexpr int clientCount = 500;
constexpr int projectCount = 50;

// A store that does not look for other writers: nothing else writes during a benchmark.
inline Store::Options quietStore()
{
    Store::Options options;
    options.remoteChangePollIntervalMs = 0;
    return options;
}

inline void fillDocuments(Context *context)
{
    context->insertNew<Business>()->setCurrencyCode(QStringLiteral("EUR"));
    QList<Client *> clients;
    for (int i = 0; i < clientCount; ++i) {
        auto *client = context->insertNew<Client>();
        client->setName(i % 10 == 0 ? QStringLiteral("Acme Müller %1").arg(i)
                                    : QStringLiteral("Client %1").arg(i));
        clients.append(client);
    }
    QList<Project *> projects;
    for (int i = 0; i < projectCount; ++i) {
        auto *project = context->insertNew<Project>();
        project->setName(QStringLiteral("Project %1").arg(i));
        projects.append(project);
    }
    const QDateTime start(QDate(2020, 1, 1), QTime(9, 0), Qt::UTC);
    for (int i = 0; i < documentCount; ++i) {
        auto *document = context->insertNew<Document>();
        // Invoices, quotes, credit notes and fifty recurring templates.
        document->setKindRaw(qint16(i % 1000 == 500 ? 3 : i % 4 == 3 ? 1 : (i % 20 == 0 ? 2 : 0)));
        document->setStatusRaw(qint16(i % 3));
        document->setNumber(QStringLiteral("INV-%1-%2").arg(2020 + i % 6).arg(i));
        document->setTitle(QStringLiteral("Work package %1").arg(i % 97));
        const QDateTime issued = start.addSecs(qint64(i * 7919 % documentCount) * 3600);
        document->setIssueDate(issued);
        document->setDueDate(issued.addDays(14));
        document->setClient(clients[i % clientCount]);
        if (i % 3 == 0)
            document->setProject(projects[i % projectCount]);
        if (i % 5 == 0)
            document->setTags(QStringLiteral("retainer, web"));
        document->setCurrencyCode(QStringLiteral("EUR"));
        document->setCachedTotalMinorUnits(10'000 + i);
        document->setCachedPaidMinorUnits(i % 7 == 0 ? 5'000 : 0);
    }
}

} // namespace BenchLibrary
