// A client import of a 50,000-row file: the country name table built on first use, reading
// the file, the preview against 1,000 stored clients, and the preview again after one change
// of the mapping. Target (not asserted): a preview under 100 ms, so that changing a column
// feels immediate. Then applying a file of 8,000 rows without a number column into a library
// of 1,000 clients, each row numbered from the client pattern: target 0.5 s.

#include "core/clientimport/ClientImport.h"
#include "core/clientimport/ImportText.h"
#include "core/model/Business.h"
#include "core/model/Client.h"
#include "core/model/DataModel.h"
#include "core/store/Context.h"
#include "core/store/Store.h"


#include <benchmark/benchmark.h>

namespace {

constexpr int rowCount = 50'000;
constexpr int storedCount = 1'000;

// Mixed rows as an address-book export gives them: some persons, accents, a country column
// with names and codes, a few duplicates.
QByteArray file()
{
    static const QByteArray data = [] {
        const char *countries[] = {"Deutschland", "DE", "France", "Österreich", "US", "Italia"};
        QByteArray bytes = "Kundennummer;Firma;Vorname;Nachname;E-Mail;Straße;PLZ;Ort;Land;"
                           "Währung;Sprache;Telefon\r\n";
        for (int i = 0; i < rowCount; ++i) {
            const QByteArray n = QByteArray::number(i);
            const bool person = i % 3 == 0;
            bytes += "K-" + n + ';' + (person ? QByteArray() : "Bäckerei Nummer " + n) + ';'
                + "Jörg" + ';' + "Müller " + n + ';' + "user" + QByteArray::number(i % 49'000)
                + "@example.com;Hauptstraße " + n + ";10115;Berlin;" + countries[i % 6]
                + ";EUR;Deutsch;+49 30 " + n + "\r\n";
        }
        return bytes;
    }();
    return data;
}

Store::Options quiet()
{
    Store::Options options;
    options.remoteChangePollIntervalMs = 0;
    return options;
}

struct Stored
{
    Store store {DataModel::model(), Store::Location::inMemory(), quiet()};
    QList<Client *> clients;

    Stored()
    {
        for (int i = 0; i < storedCount; ++i) {
            auto *client = store.viewContext()->insertNew<Client>();
            client->setName(QStringLiteral("Stored Client %1").arg(i));
            client->setEmail(QStringLiteral("stored%1@example.com").arg(i));
            clients.append(client);
        }
    }

    static Stored &shared()
    {
        static Stored stored;
        return stored;
    }
};

// Registered first, so that its one iteration pays for building the table.
void BM_CountryTableOnFirstUse(benchmark::State &state)
{
    for (auto _ : state)
        benchmark::DoNotOptimize(ImportText::countryCode(u"Deutschland"));
    state.SetLabel("names of every country in six languages, once per process");
}
BENCHMARK(BM_CountryTableOnFirstUse)->Unit(benchmark::kMillisecond)->Iterations(1);

void BM_ReadFile(benchmark::State &state)
{
    const QByteArray data = file();
    for (auto _ : state) {
        const CSV csv(data);
        benchmark::DoNotOptimize(csv.rows().size());
    }
    state.SetLabel(QByteArray::number(data.size() / 1024) + " KiB, 50,000 rows");
}
BENCHMARK(BM_ReadFile)->Unit(benchmark::kMillisecond)->Iterations(5);

void BM_Preview(benchmark::State &state)
{
    const ClientImport import {CSV(file())};
    Stored &stored = Stored::shared();
    (void)ImportText::countryCode(u"Deutschland");
    for (auto _ : state)
        benchmark::DoNotOptimize(import.preview(stored.clients, QStringLiteral("DE")).size());
    state.SetLabel("50,000 rows against 1,000 clients, target < 100 ms");
}
BENCHMARK(BM_Preview)->Unit(benchmark::kMillisecond)->Iterations(5);

void BM_PreviewAfterMappingChange(benchmark::State &state)
{
    ClientImport import {CSV(file())};
    Stored &stored = Stored::shared();
    (void)import.preview(stored.clients, QStringLiteral("DE"));
    int flip = 0;
    for (auto _ : state) {
        // Moves the name between the company and the last-name column, as a user would.
        import.set(flip++ % 2 == 0 ? ClientField::name : ClientField::company, 1);
        benchmark::DoNotOptimize(import.preview(stored.clients, QStringLiteral("DE")).size());
    }
    state.SetLabel("one column remapped, then the whole preview, target < 100 ms");
}
BENCHMARK(BM_PreviewAfterMappingChange)->Unit(benchmark::kMillisecond)->Iterations(5);

void BM_ApplyUnnumbered(benchmark::State &state)
{
    constexpr int unnumberedRows = 8'000;
    QByteArray bytes = "Firma;E-Mail;Ort\r\n";
    for (int i = 0; i < unnumberedRows; ++i) {
        const QByteArray n = QByteArray::number(i);
        bytes += "Firma " + n + ";kunde" + n + "@example.com;Berlin\r\n";
    }
    ClientImport import {CSV(bytes)};
    import.setSkipDuplicates(false);
    const QList<ClientImportRow> rows = import.preview({}, QStringLiteral("DE"));
    for (auto _ : state) {
        state.PauseTiming();
        Store store(DataModel::model(), Store::Location::inMemory(), quiet());
        auto *business = store.viewContext()->insertNew<Business>();
        business->setClientNumberFormat(QStringLiteral("K-{#####}"));
        for (int i = 0; i < storedCount; ++i) {
            auto *client = store.viewContext()->insertNew<Client>();
            client->setName(QStringLiteral("Stored Client %1").arg(i));
            client->setNumber(QStringLiteral("K-%1").arg(i + 1, 5, 10, QChar(u'0')));
        }
        store.save();
        state.ResumeTiming();
        const ClientImport::Applied applied = import.apply(rows, *business, store.viewContext());
        benchmark::DoNotOptimize(applied.clients.size());
        state.PauseTiming();
        if (applied.unnumbered != 0 || applied.clients.size() != unnumberedRows)
            state.SkipWithError("the rows were not all numbered");
        state.ResumeTiming();
    }
    state.SetLabel("8,000 rows numbered from the pattern, target < 0.5 s");
}
BENCHMARK(BM_ApplyUnnumbered)->Unit(benchmark::kMillisecond)->Iterations(3);

} // namespace
