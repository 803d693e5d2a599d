/*
 * Builds one small saved invoice for editor tests and opens it as a stored document. A first
 * session drafts the invoice and saves it, the record is looked up again in the store's context,
 * and a second session opens on that record, so the edits a test makes are the first this session
 * sees.
 */
#pragma once

#include "core/documents/DocumentSession.h"
#include "core/model/Business.h"
#include "core/model/Document.h"
#include "core/model/LineItem.h"
#include "core/model/TaxRate.h"
#include "tests/core/model/RecordTesting.h"

#include <QDateTime>
#include <QTimeZone>

#include <memory>

// A saved invoice with one line ("Logo", 1 × 19 % tax), open in a fresh editing session
// that has no changes yet.
class OpenInvoice
{
public:
    OpenInvoice()
    {
        Business *business = m_store.insert<Business>();
        business->setCurrencyCode(QStringLiteral("EUR"));
        TaxRate *rate = m_store.insert<TaxRate>();
        rate->setBasisPoints(1900);
        rate->setIsDefault(true);
        m_store.context()->save();

        const QDateTime now(QDate(2025, 3, 10), QTime(12, 0), QTimeZone::utc());
        auto draft
            = DocumentSession::newDocument(DocumentKind::invoice, nullptr, m_store.context(), now);
        draft->document()->sortedItems().first()->setTitle(QStringLiteral("Logo"));
        draft->save();
        // The draft's record is found again by its ID, now as the store's own context holds it.
        auto *saved = static_cast<Document *>(
            m_store.context()->existingObject(draft->document()->objectID()));
        session = DocumentSession::openingDocument(*saved);
    }

    [[nodiscard]] Document *document() const { return session->document(); }
    [[nodiscard]] LineItem *line() const { return document()->sortedItems().first(); }
    // The session's revision once its context told what changed.
    [[nodiscard]] qint64 revision() const
    {
        session->context()->processPendingChanges();
        return session->revision();
    }

    // Declared first so that it is destroyed last, after the session that works on its context.
    InMemoryStore m_store;
    std::unique_ptr<DocumentSession> session;
};
