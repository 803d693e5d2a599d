#pragma once

#include "core/documents/DocumentFigures.h"
#include "core/model/Client.h"
#include "core/model/Document.h"
#include "core/model/Payment.h"
#include "core/model/Saturating.h"
#include "core/reports/ReportRow.h"
#include "tests/core/documents/DocumentTesting.h"

#include <QDateTime>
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
};
