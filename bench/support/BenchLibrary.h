#pragma once

#include "core/documents/DocumentFigures.h"
#include "core/model/Business.h"
#include "core/model/Client.h"
#include "core/model/DataModel.h"
#include "core/model/Document.h"
#include "core/model/LineItem.h"
#include "core/model/Payment.h"
#include "core/model/Project.h"
#include "core/store/Context.h"
#include "core/store/Store.h"

#include <QDateTime>
#include <QDir>
#include <QList>
#include <QTemporaryDir>

// The large libraries the benchmarks share: one business, 500 clients and 50,000 documents.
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

// The business and the clients.
inline QList<Client *> insertClients(Context *context)
{
    context->insertNew<Business>()->setCurrencyCode(QStringLiteral("EUR"));
    QList<Client *> clients;
    for (int i = 0; i < clientCount; ++i) {
        auto *client = context->insertNew<Client>();
        client->setName(i % 10 == 0 ? QStringLiteral("Acme Müller %1").arg(i)
                                    : QStringLiteral("Client %1").arg(i));
        clients.append(client);
    }
    return clients;
}

// Documents of every kind and status over six years, with cached figures only; `count` of
// them (fewer for a quick run).
inline void fillDocuments(Context *context, int count)
{
    const QList<Client *> clients = insertClients(context);
    QList<Project *> projects;
    for (int i = 0; i < projectCount; ++i) {
        auto *project = context->insertNew<Project>();
        project->setName(QStringLiteral("Project %1").arg(i));
        projects.append(project);
    }
    const QDateTime start(QDate(2020, 1, 1), QTime(9, 0), Qt::UTC);
    for (int i = 0; i < count; ++i) {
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

inline void fillDocuments(Context *context)
{
    fillDocuments(context, documentCount);
}

// 50,000 sent and paid invoices over ten years, each with three lines at 19 %, 7 % and
// 0 % and cached figures made from them; four in five have payments, some only in part.
inline void fillInvoices(Context *context)
{
    const QList<Client *> clients = insertClients(context);
    const QDateTime start(QDate(2016, 1, 1), QTime(9, 0), Qt::UTC);
    constexpr qint64 tenYears = 3653LL * 24 * 3600;
    const int32_t rates[] = {1900, 700, 0};
    for (int i = 0; i < documentCount; ++i) {
        auto *invoice = context->insertNew<Document>();
        invoice->setKind(DocumentKind::invoice);
        invoice->setNumber(QStringLiteral("INV-%1").arg(i));
        const QDateTime issued
            = start.addSecs(qint64(i) * 7919 % documentCount * (tenYears / documentCount));
        invoice->setIssueDate(issued);
        invoice->setDueDate(issued.addDays(14));
        invoice->setClient(clients[i % clientCount]);
        invoice->setCurrencyCode(QStringLiteral("EUR"));
        for (int l = 0; l < 3; ++l) {
            auto *line = context->insertNew<LineItem>();
            line->setQuantityThousandths(1000 * (1 + (i + l) % 4));
            line->setUnitPriceMinorUnits(2'500 + (i * 37 + l * 101) % 20'000);
            line->setVatBasisPoints(rates[l]);
            line->setSortIndex(l);
            line->setDocument(invoice);
        }
        DocumentFigures::updateCachedTotals(*invoice);
        const int64_t total = invoice->cachedTotalMinorUnits();
        const int share = i % 5; // 0: unpaid, 1: half paid, else paid in full
        if (share == 0) {
            invoice->setStatus(DocumentStatus::sent);
            continue;
        }
        const int64_t first = share == 1 ? total / 2 : total / 3;
        auto *payment = context->insertNew<Payment>();
        payment->setAmountMinorUnits(first);
        payment->setDate(issued.addDays(10 + i % 20));
        payment->setDocument(invoice);
        if (share > 1) {
            auto *rest = context->insertNew<Payment>();
            rest->setAmountMinorUnits(total - first);
            rest->setDate(issued.addDays(30 + i % 40));
            rest->setDocument(invoice);
        }
        invoice->setCachedPaidMinorUnits(share == 1 ? first : total);
        invoice->setStatus(share == 1 ? DocumentStatus::sent : DocumentStatus::paid);
        if (share > 1)
            invoice->setPaidAt(issued.addDays(30 + i % 40));
    }
}

// A library in a folder of its own, filled and saved once.
struct OnDisk
{
    QTemporaryDir directory;
    Store store {DataModel::model(), Store::Location::directory(directory.path()), quietStore()};

    explicit OnDisk(void (*fill)(Context *))
    {
        fill(store.viewContext());
        store.save();
    }

    [[nodiscard]] QString file() const
    {
        return QDir(directory.path()).filePath(Store::fileName.toString());
    }
};

} // namespace BenchLibrary
