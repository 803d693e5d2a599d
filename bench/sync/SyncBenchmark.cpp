// Computer A writes 1,000 changed documents (500 new, 500 it made before and B already has,
// each with three lines and a payment, the old ones with a changed line and a further
// payment) into the shared folder; computer B, whose library holds 50,000 documents, takes
// them in: its importer reads and decodes the files, applies them in one save, and remote
// change processing merges them into the main context. The time runs from A's files being
// complete to B's main context holding them. Target (not asserted): at most 5 s; decode, apply
// and merge are reported apart.

#include "bench/support/BenchLibrary.h"
#include "core/sync/ChangeExporter.h"
#include "core/sync/ChangeImporter.h"
#include "core/sync/RemoteChanges.h"
#include "core/sync/SyncFolder.h"

#include <QElapsedTimer>

#include <benchmark/benchmark.h>

namespace {

constexpr int changedDocuments = 1000;

// Makes `count` invoices of one client, each with three lines and a payment.
QList<Document *> addInvoices(Context *context, Client *client, int first, int count)
{
    QList<Document *> made;
    for (int i = first; i < first + count; ++i) {
        auto *invoice = context->insertNew<Document>();
        invoice->setKind(DocumentKind::invoice);
        invoice->setNumber(QStringLiteral("A-%1").arg(i));
        invoice->setClient(client);
        for (int l = 0; l < 3; ++l) {
            auto *line = context->insertNew<LineItem>();
            line->setTitle(QStringLiteral("Work %1").arg(l));
            line->setUnitPriceMinorUnits(1'000 + i + l);
            line->setSortIndex(l);
            line->setDocument(invoice);
        }
        auto *payment = context->insertNew<Payment>();
        payment->setAmountMinorUnits(500 + i);
        payment->setDocument(invoice);
        made.append(invoice);
    }
    return made;
}

void BM_ImportChangedDocuments(benchmark::State &state)
{
    QTemporaryDir shared;
    QTemporaryDir aDirectory;
    BenchLibrary::OnDisk b(BenchLibrary::fillInvoices);
    Store a(DataModel::model(), Store::Location::directory(aDirectory.path()),
        BenchLibrary::quietStore());
    const SyncFolder folder(shared.path());
    ChangeImporter importer(DataModel::model(), b.directory.path(), folder);
    RemoteChanges remote(&b.store, b.directory.path());

    // Earlier: A's first half, which B already took in.
    auto *client = a.viewContext()->insertNew<Client>();
    client->setName(QStringLiteral("Acme"));
    const QList<Document *> earlier
        = addInvoices(a.viewContext(), client, 0, changedDocuments / 2);
    a.save();
    (void)ChangeExporter(a, folder).run();
    (void)importer.runNow();
    (void)remote.process();

    // Now: the other half new, the first half changed.
    (void)addInvoices(a.viewContext(), client, changedDocuments / 2, changedDocuments / 2);
    for (Document *invoice : earlier) {
        invoice->setNumber(invoice->number() + QStringLiteral("-R"));
        invoice->items().value(0)->setUnitPriceMinorUnits(99'999);
        auto *payment = a.viewContext()->insertNew<Payment>();
        payment->setAmountMinorUnits(100);
        payment->setDocument(invoice);
    }
    a.save();
    (void)ChangeExporter(a, folder).run();

    for (auto _ : state) {
        QElapsedTimer timer;
        timer.start();
        const ChangeImporter::Result result = importer.runNow();
        const qint64 imported = timer.elapsed();
        const RemoteChanges::Batch batch = remote.process();
        const qint64 total = timer.elapsed();
        state.counters["files"] = double(result.files);
        state.counters["records"]
            = double(result.inserted + result.updated + result.deleted);
        state.counters["decode_ms"] = double(result.readMilliseconds);
        state.counters["apply_ms"] = double(result.applyMilliseconds);
        state.counters["merge_ms"] = double(total - imported);
        state.counters["total_ms"] = double(total);
        state.counters["merged"] = double(batch.updated.size() + batch.inserted.value(QStringLiteral("Document")).size());
        state.SetIterationTime(double(total) / 1000.0);
    }
}
BENCHMARK(BM_ImportChangedDocuments)->Iterations(1)->UseManualTime()->Unit(benchmark::kMillisecond);

} // namespace
