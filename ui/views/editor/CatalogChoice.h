#pragma once

#include <QList>
#include <QLocale>
#include <QString>
#include <QStringView>

class CatalogItem;
class DocumentSession;

// One catalog item as the catalog chooser lists it for the open document: its name, details,
// price, and a note when the price is taken over in another currency or is per unit.
struct CatalogChoice
{
    enum class Note { none, otherCurrency, perUnit };

    CatalogItem *item = nullptr; // a record of the session's context
    QString name;
    QString details;
    QString price;
    Note note = Note::none;
    QString noteText;

    // The session's catalog items that match every word of `search`, by name in the locale's
    // standard order; nothing when the store fails.
    [[nodiscard]] static QList<CatalogChoice> shown(
        const DocumentSession &session, QStringView search, const QLocale &locale = QLocale());
    // What the chooser says when nothing is shown: whether anything was typed decides.
    [[nodiscard]] static QString emptyMessage(QStringView search);
};
