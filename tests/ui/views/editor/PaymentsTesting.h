#pragma once

#include "ui/models/documents/DocumentsModel.h"

#include "core/documents/DocumentSession.h"
#include "core/documents/Payments.h"
#include "core/model/Business.h"
#include "core/model/Document.h"
#include "core/model/LineItem.h"
#include "core/values/Money.h"
#include "tests/core/documents/DocumentTesting.h"
#include "tests/core/model/RecordTesting.h"
#include "tests/support/ManualTimer.h"

#include <memory>

namespace PaymentsTesting {

// Euros as the section and the sheet write them.
inline QString euros(int64_t minorUnits)
{
    return Money(minorUnits, QStringLiteral("EUR")).formatted();
}

} // namespace PaymentsTesting

// A documents model on 15 March 2025 (Berlin) over a store with a business in EUR, and an open
// invoice of one untaxed line of 100.00 that was saved once, nothing paid.
class OpenPayments
{
public:
    explicit OpenPayments(DocumentKind kind = DocumentKind::invoice)
    {
        Context *context = store.context();
        business = context->insertNew<Business>();
        business->setCurrencyCode(QStringLiteral("EUR"));
        business->setLanguageCode(QStringLiteral("en"));
        business->setCountryCode(QStringLiteral("DE"));
        context->save();
        model = std::make_unique<DocumentsModel>(
            context, business, nullptr, [] { return DocumentTesting::at(2025, 3, 15); },
            DocumentTesting::berlinCalendar(), std::make_unique<ManualTimer>());
        model->newDocument(kind);
        LineItem *line = document()->sortedItems().first();
        line->setTitle(QStringLiteral("Logo"));
        line->setQuantityThousandths(1000);
        line->setUnitPriceMinorUnits(10000);
        line->setVatBasisPoints(0);
        model->save();
    }

    [[nodiscard]] DocumentSession *session() const { return model->session(); }
    [[nodiscard]] Document *document() const { return session()->document(); }

    // Marks the open invoice sent, due on `due`, and saves it.
    void send(const QDateTime &due) const
    {
        session()->apply(StatusAction::markSent, DocumentTesting::at(2025, 3, 1));
        document()->setDueDate(due);
        model->save();
    }

    void pay(int64_t amount, const QString &note = {}, int day = 10) const
    {
        Payments::recordPayment(*document(), amount, DocumentTesting::at(2025, 3, day),
            PaymentMethod::bankTransfer, note);
        model->save();
    }

    void remind(ReminderLevel level, int64_t fee, std::optional<QDateTime> payBy = {}) const
    {
        Payments::addReminder(*document(), level, fee, DocumentTesting::at(2025, 3, 12), payBy);
        model->save();
    }

    InMemoryStore store;
    Business *business = nullptr;
    std::unique_ptr<DocumentsModel> model;
};
