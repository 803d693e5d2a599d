/*
 * Lets tests call assistant tools synchronously against a temporary business with a fixed clock
 * and calendar. ToolTest owns the store, its context, the business and the AssistantActions that
 * work on them; its helpers insert records into that context without saving, so a test saves when
 * it needs to. FakeHost stands in for the window: it logs what it is asked and answers from fields
 * the test sets. ToolTest attaches no host, so a test that wants one calls setHost.
 */
#pragma once

#include "core/assistant/AssistantActions.h"
#include "core/documents/DayCalendar.h"
#include "core/model/Business.h"
#include "core/model/Client.h"
#include "core/model/Document.h"
#include "core/model/LineItem.h"
#include "core/store/Context.h"
#include "tests/core/assistant/ToolResultPrinter.h"
#include "tests/core/model/FailingStore.h"

#include <QTimeZone>

#include <gtest/gtest.h>

// The window side as tests see it: records what the tools told it and answers with what the
// test set.
class FakeHost : public AssistantHost
{
public:
    QCoro::Task<QByteArray> previewPNG(Document *document) override
    {
        previewed.append(document->uuid());
        // Just the first four bytes of the PNG signature, enough to recognise but not an image
        // that decodes.
        co_return QByteArray("\x89PNG");
    }
    QCoro::Task<QString> exportPDF(Document *document, QString folder) override
    {
        exported.append({document->uuid(), folder});
        co_return folder + QStringLiteral("/Invoice.pdf");
    }
    QCoro::Task<bool> confirmExportFolder(QString folder) override
    {
        // The folder is logged whether or not it is allowed, so a test can check that the question
        // was asked.
        asked.append(folder);
        co_return allowFolder;
    }
    void openEmail(Document *document) override { emailed.append(document->uuid()); }
    // Answers the same for every document and leaves no trace in the lists.
    std::optional<QString> editingConflict(Document *) override { return conflict; }
    void didChange(Document *document) override { changed.append(document->uuid()); }

    std::optional<QString> conflict;
    // Refuses by default; a test that exports to a new folder has to allow it.
    bool allowFolder = false;
    QStringList asked;
    QList<QUuid> previewed;
    QList<std::pair<QUuid, QString>> exported;
    QList<QUuid> emailed;
    QList<QUuid> changed;
};

// A runner over a store whose tables can be broken, on 10 March 2026 at noon in Berlin, with a
// German business in euros.
class ToolTest : public ::testing::Test
{
protected:
    ToolTest()
    {
        business->setName(QStringLiteral("Studio"));
        business->setCountryCode(QStringLiteral("DE"));
        business->setCurrencyCode(QStringLiteral("EUR"));
        business->setLanguageCode(QStringLiteral("de"));
        business->setTaxLabel(TaxLabel::vat);
        business->setPaymentTermsDays(14);
        actions.setCalendar(DayCalendar(QCalendar(), QTimeZone("Europe/Berlin")));
        // A fixed clock keeps numbers, dates and timestamps the same on every run.
        actions.setNow([] { return now(); });
    }

    // Berlin is one hour ahead of UTC until the end of March, so 11:00 UTC is noon there.
    static QDateTime now() { return QDateTime(QDate(2026, 3, 10), QTime(11, 0), Qt::UTC); }
    static QDateTime day(int month, int dayOfMonth)
    {
        // 11:00 UTC falls on the same calendar day in Berlin in winter and in summer.
        return QDateTime(QDate(2026, month, dayOfMonth), QTime(11, 0), Qt::UTC);
    }

    ToolResult call(const QString &name, const JSON &arguments = JSON(JSON::Object())) const
    {
        // waitFor runs an event loop until the coroutine finishes, which gives tests a plain
        // return value. The cast is needed because this helper is const and AssistantActions::call
        // is not.
        return QCoro::waitFor(const_cast<AssistantActions &>(actions).call(name, arguments));
    }

    static JSON args(const QList<std::pair<QString, JSON>> &pairs)
    {
        return JSON::fromPairs(pairs);
    }

    Client *client(const QString &name)
    {
        auto *made = context->insertNew<Client>();
        made->setName(name);
        return made;
    }

    // A German client with an address, and the business details a ready invoice to it needs.
    Client *addressedClient(const QString &name)
    {
        business->setAddressLine(QStringLiteral("Hauptstr. 1"));
        business->setCity(QStringLiteral("Berlin"));
        business->setVatID(QStringLiteral("DE123456789"));
        Client *made = client(name);
        made->setCountryCode(QStringLiteral("DE"));
        made->setAddressLine(QStringLiteral("Street 1"));
        made->setCity(QStringLiteral("Town"));
        return made;
    }

    // The status is left at the model's default; tests that need another one set it afterwards.
    Document *document(DocumentKind kind, const QString &number, Client *owner = nullptr)
    {
        auto *made = context->insertNew<Document>();
        made->setKind(kind);
        made->setNumber(number);
        made->setCurrencyCode(QStringLiteral("EUR"));
        made->setLanguageCode(QStringLiteral("en"));
        made->setClient(owner);
        return made;
    }

    // Quantities are thousandths and prices minor units: the default 1000 is one piece, and a
    // price of 10000 is 100.00.
    LineItem *line(Document *owner, const QString &title, qint64 price, qint64 quantity = 1000,
        LineItem *parent = nullptr)
    {
        auto *made = context->insertNew<LineItem>();
        made->setTitle(title);
        made->setQuantityThousandths(quantity);
        made->setUnitPriceMinorUnits(price);
        // Counted before the line joins its owner, so the first line gets 0 and the next 1.
        made->setSortIndex(owner->items().size());
        made->setDocument(owner);
        if (parent)
            made->setParent(parent);
        return made;
    }

    // Declaration order matters: the context comes from the store, the business from the context,
    // and actions takes both.
    FailingStore store;
    Context *context = store.context();
    Business *business = Business::current(context, QLocale(QStringLiteral("de_DE")));
    AssistantActions actions {context, business};
};
