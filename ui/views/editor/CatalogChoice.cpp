/*
 * Turns a session's catalog records into display rows for a chooser. Fetched items are filtered by
 * the search text, their name, details, formatted price and at most one note are copied into
 * strings, and the rows are then sorted by name. Each row still points at its record, so it is
 * usable only while the session's context holds that record. The wording for an empty result is
 * picked separately, from the search text alone.
 */
#include "ui/views/editor/CatalogChoice.h"

#include "core/documents/DocumentSession.h"
#include "core/model/Business.h"
#include "core/model/CatalogItem.h"
#include "core/model/Document.h"
#include "core/model/QuietFetch.h"
#include "core/values/LocalizedSort.h"
#include "core/values/UnitLibrary.h"

#include <QCoreApplication>

#include <algorithm>

QList<CatalogChoice> CatalogChoice::shown(
    const DocumentSession &session, QStringView search, const QLocale &locale)
{
    FetchRequest request;
    request.entityName = QString::fromLatin1(CatalogItem::entityName);
    const QList<CatalogItem *> items = QuietFetch::all<CatalogItem>(session.context(), request);
    const UnitLibrary units = session.units();
    // The session must have a business and a document by now: prices and currency codes are
    // resolved against both.
    const Business &business = *session.business();
    const QString documentCurrency = session.document()->currencyCode();

    QList<CatalogChoice> choices;
    for (CatalogItem *item : items) {
        // The unit's title is handed to the match as well, so a search can also hit the unit.
        if (!item->matches(search, units.title(item->unit())))
            continue;
        CatalogChoice choice;
        choice.item = item;
        choice.name = item->displayName();
        choice.details = item->details();
        choice.price = item->price(business).formatted(locale);
        // Compared as stored: the line takes the minor units over whatever the code says.
        const QString currency = item->effectiveCurrencyCode(business);
        // The currency note wins over the unit: a EUR item priced per hour in a USD document says
        // only that it is in EUR.
        if (currency != documentCurrency) {
            choice.note = Note::otherCurrency;
            choice.noteText = QCoreApplication::translate("CatalogChooser", "In %1: copied as is")
                                  .arg(currency);
        } else if (!item->unit().isEmpty()) {
            choice.note = Note::perUnit;
            choice.noteText = QCoreApplication::translate("CatalogChooser", "per %1")
                                  .arg(units.label(item->unit(), 1000, DocumentLanguage::english));
        }
        choices.append(choice);
    }
    const QCollator collator = LocalizedSort::standardCollator(locale);
    // Stable, so items whose names compare equal stay in the order they were fetched.
    std::stable_sort(choices.begin(), choices.end(),
        [&collator](const CatalogChoice &a, const CatalogChoice &b) {
            return collator.compare(a.name, b.name) < 0;
        });
    return choices;
}

QString CatalogChoice::emptyMessage(QStringView search)
{
    return search.isEmpty()
        ? QCoreApplication::translate("CatalogChooser", "Your catalog is empty. Add items in Catalog.")
        : QCoreApplication::translate("CatalogChooser", "No matching items.");
}
