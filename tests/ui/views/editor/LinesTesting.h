#pragma once

#include "ui/models/documents/DocumentsModel.h"

#include "core/documents/DocumentSession.h"
#include "core/model/Business.h"
#include "core/model/Document.h"
#include "core/model/LineItem.h"
#include "core/model/TaxRate.h"
#include "tests/core/documents/DocumentTesting.h"
#include "tests/core/model/RecordTesting.h"
#include "tests/support/ManualTimer.h"

#include <QStringList>

#include <memory>

// A documents model over a store with a business (EUR, English, Germany), the tax rates 19 %
// (the default) and 7 %, and an open saved invoice whose top-level lines are A, B, C and D.
class OpenLines
{
public:
    OpenLines()
    {
        Context *context = store.context();
        business = context->insertNew<Business>();
        business->setCurrencyCode(QStringLiteral("EUR"));
        business->setLanguageCode(QStringLiteral("en"));
        business->setCountryCode(QStringLiteral("DE"));
        defaultRate = context->insertNew<TaxRate>();
        defaultRate->setBasisPoints(1900);
        defaultRate->setIsDefault(true);
        context->insertNew<TaxRate>()->setBasisPoints(700);
        context->save();
        model = std::make_unique<DocumentsModel>(context, business, nullptr,
            [] { return DocumentTesting::at(2025, 3, 15); }, DocumentTesting::berlinCalendar(),
            std::make_unique<ManualTimer>());

        auto draft = DocumentSession::newDocument(
            DocumentKind::invoice, nullptr, context, DocumentTesting::at(2025, 3, 15));
        LineItem *line = draft->document()->sortedItems().first();
        line->setTitle(QStringLiteral("A"));
        for (const char *title : {"B", "C", "D"}) {
            line = draft->addLine(line, nullptr);
            line->setTitle(QString::fromLatin1(title));
        }
        draft->save();
        model->open(*static_cast<Document *>(
            context->existingObject(draft->document()->objectID())));
    }

    [[nodiscard]] DocumentSession *session() const { return model->session(); }
    [[nodiscard]] Document *document() const { return session()->document(); }

    // The first line with that title, sub-lines included.
    [[nodiscard]] LineItem *line(const QString &title) const
    {
        for (LineItem *line : document()->linesInOrder()) {
            if (line->title() == title)
                return line;
        }
        return nullptr;
    }

    // A new last sub-line of `parent`.
    LineItem *addSubLine(LineItem *parent, const QString &title) const
    {
        const QList<LineItem *> children = parent->sortedChildren();
        LineItem *line = session()->addLine(children.isEmpty() ? nullptr : children.last(), parent);
        line->setTitle(title);
        return line;
    }

    // Every line's title in print order, sub-lines indented by two spaces.
    [[nodiscard]] QStringList order() const
    {
        QStringList titles;
        for (const LineItem *line : document()->linesInOrder())
            titles.append((line->parent() ? QStringLiteral("  ") : QString()) + line->title());
        return titles;
    }

    // Whether the session has changes once its context told what changed.
    [[nodiscard]] bool hasChanges() const
    {
        session()->context()->processPendingChanges();
        return session()->hasChanges();
    }

    InMemoryStore store;
    Business *business = nullptr;
    TaxRate *defaultRate = nullptr;
    std::unique_ptr<DocumentsModel> model;
};
