#pragma once

#include "core/documents/DocumentFigures.h"
#include "core/model/Client.h"
#include "core/model/Document.h"
#include "core/model/Payment.h"
#include "core/model/Saturating.h"
#include "core/reports/ReportRow.h"
#include "tests/core/documents/DocumentTesting.h"

#include <QDateTime>
#include <QRandomGenerator>
#include <QString>

#include <optional>

// Documents whose cached figures, dates and payments are given, as the reports read them.
class ReportStore : public DocumentStore
{
public:
    Client *client(const QString &name)
    {
        auto *client = context()->insertNew<Client>();
        client->setName(name);
        return client;
    }

    // A document in EUR whose cached net equals its cached total unless given.
    Document *document(DocumentKind kind, DocumentStatus status, int64_t total,
        const std::optional<QDateTime> &issued = std::nullopt, Client *client = nullptr,
        std::optional<int64_t> net = std::nullopt)
    {
        Document *document = context()->insertNew<Document>();
        document->setKind(kind);
        document->setStatus(status);
        document->setCurrencyCode(QStringLiteral("EUR"));
        document->setCachedTotalMinorUnits(total);
        document->setCachedNetMinorUnits(net.value_or(total));
        document->setIssueDate(issued);
        document->setClient(client);
        return document;
    }

    Document *invoice(DocumentStatus status, int64_t total,
        const std::optional<QDateTime> &issued = std::nullopt, Client *client = nullptr)
    {
        return document(DocumentKind::invoice, status, total, issued, client);
    }

    // A document whose lines are given as (net price, rate) and whose cached figures are
    // computed from them.
    Document *taxed(DocumentKind kind, DocumentStatus status,
        const QList<std::pair<int64_t, int32_t>> &lines,
        const std::optional<QDateTime> &issued = std::nullopt, Client *client = nullptr)
    {
        Document *document = this->document(kind, status, 0, issued, client);
        for (const auto &[price, rate] : lines)
            addLine(document, price)->setVatBasisPoints(rate);
        DocumentFigures::updateCachedTotals(*document);
        return document;
    }

    // A payment record; the document's cached paid amount grows by it.
    Payment *pay(Document *document, int64_t amount, const std::optional<QDateTime> &date)
    {
        auto *payment = context()->insertNew<Payment>();
        payment->setAmountMinorUnits(amount);
        payment->setDate(date);
        payment->setDocument(document);
        document->setCachedPaidMinorUnits(
            Saturating::add(document->cachedPaidMinorUnits(), amount));
        return payment;
    }

    // The report row of a document, read as the reports read it.
    ReportRow rowOf(const Document *document) const
    {
        for (const ReportRow &row :
            ReportRow::fetch(context(), {{document->kind()}, document->currencyCode()})) {
            if (row.id == document->objectID())
                return row;
        }
        ADD_FAILURE() << "no row for the document";
        return {};
    }

    // Invoices, credit notes and quotes in every status over 2025 and 2026, most in EUR, for
    // two clients or none, with payments and paid dates at random; saved. The reports read
    // only some of them, so their figures are checked against the records.
    QList<Document *> randomDocuments(quint32 seed, int count)
    {
        QRandomGenerator random(seed);
        const auto day = [&] {
            return DocumentTesting::at(2025 + int(random.bounded(2)), 1 + int(random.bounded(12)),
                1 + int(random.bounded(28)), int(random.bounded(24)));
        };
        const QList<Client *> clients {client(QStringLiteral("Brell")),
            client(QStringLiteral("Anker")), nullptr};
        const DocumentKind kinds[] = {
            DocumentKind::invoice, DocumentKind::invoice, DocumentKind::creditNote,
            DocumentKind::quote};
        QList<Document *> documents;
        for (int i = 0; i < count; ++i) {
            const DocumentKind kind = kinds[random.bounded(4)];
            const int64_t total
                = (kind == DocumentKind::creditNote ? -1 : 1) * int64_t(random.bounded(1, 50000));
            Document *made = document(kind, DocumentStatus(random.bounded(5)), total,
                random.bounded(10) == 0 ? std::nullopt : std::optional(day()),
                clients[random.bounded(3)], total - total / 6);
            if (random.bounded(12) == 0)
                made->setCurrencyCode(QStringLiteral("USD"));
            if (random.bounded(6) != 0)
                made->setDueDate(day());
            if (random.bounded(4) == 0)
                made->setValidUntil(day());
            made->setCachedLateFeesMinorUnits(random.bounded(3) == 0 ? 500 : 0);
            for (int p = int(random.bounded(3)); p > 0; --p)
                pay(made, random.bounded(1, 40000), random.bounded(8) == 0 ? std::nullopt
                                                                         : std::optional(day()));
            if (random.bounded(3) == 0)
                made->setPaidAt(day());
            documents.append(made);
        }
        context()->save();
        return documents;
    }
};
