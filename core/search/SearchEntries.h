#pragma once

#include "core/documents/DayCalendar.h"
#include "core/documents/DocumentRow.h"
#include "core/search/SearchItem.h"
#include "core/store/ObjectID.h"

#include <QDateTime>
#include <QHash>
#include <QList>
#include <QLocale>
#include <QString>
#include <QUuid>

#include <array>
#include <cstdint>
#include <map>
#include <memory>
#include <optional>
#include <utility>

class CatalogItem;
class Client;
class ContactPerson;
class Context;
class Project;

// Makes quick-open entries from the records of a store context, on that context's thread.
// One object serves one build (or one batch of changes): it caches what repeats across
// records, such as each currency's fraction digits, and the start of `today`, which decides
// the documents' display statuses.
class SearchEntries
{
public:
    // An entry and its place among entries of equal date and title: its source's rank
    // (documents, clients, catalog items, projects) and its record's primary key, which is
    // the order a full build lists them in.
    struct Entry
    {
        SearchItem item;
        int64_t place;
    };

    // Issue-date texts by the first instant of their day: the day's end and the text. One
    // calendar and locale's texts can serve many builds.
    using DayTexts = std::map<qint64, std::pair<qint64, QString>>;

    SearchEntries(Context *context, const QDateTime &today, const DayCalendar &calendar,
        const QLocale &locale, std::shared_ptr<DayTexts> dayTexts = nullptr);

    // Every document, or only `only`, in store order. Answers how many of them each project
    // holds (by the project's uuid); none when the fetch failed, which adds nothing.
    std::optional<QHash<QUuid, qsizetype>> addDocuments(
        QList<Entry> &entries, const std::optional<DocumentRow::Some> &only = std::nullopt);
    // Every client with a name, in store order; a failed fetch adds nothing.
    void addClients(QList<Entry> &entries);
    // Nothing for an empty stored name.
    void addClient(QList<Entry> &entries, const Client &client);
    // addClient for each, in the given order, with the contact persons of the saved ones read
    // in one statement: asking each client is a statement per client. Throws StoreError.
    void addClients(QList<Entry> &entries, const QList<const Client *> &clients);
    void addCatalogItems(QList<Entry> &entries);
    void addCatalogItem(QList<Entry> &entries, const CatalogItem &item);
    // The projects not archived, by display name; `counts` from addDocuments when it read
    // every document, else each project counts its documents.
    void addProjects(
        QList<Entry> &entries, const std::optional<QHash<QUuid, qsizetype>> &counts);
    // Nothing for an archived project. `documentCount` is counted when not given.
    void addProject(QList<Entry> &entries, const Project &project,
        std::optional<qsizetype> documentCount = std::nullopt);

    // The entry ids: a prefix and the upper-case uuid.
    [[nodiscard]] static QString documentID(const QUuid &uuid);
    [[nodiscard]] static QString clientID(const QUuid &uuid);
    [[nodiscard]] static QString catalogItemID(const QUuid &uuid);
    [[nodiscard]] static QString projectID(const QUuid &uuid);

private:
    // Each client's entry; saved clients' contact persons from `contactsOf`, which they are
    // taken from, in any order.
    void addClients(QList<Entry> &entries, const QList<const Client *> &clients,
        QHash<const Client *, QList<ContactPerson *>> &contactsOf);
    // `contacts` in the client's order (SortedParts::bySortIndex).
    void addClient(
        QList<Entry> &entries, const Client &client, const QList<ContactPerson *> &contacts);
    [[nodiscard]] SearchItem document(const DocumentRow &row, const QString &summary);
    // The rows' entries, with each template's schedule summary by its row's index.
    void addDocumentEntries(QList<Entry> &entries, const QList<DocumentRow> &rows,
        const QHash<qsizetype, QString> &summaries);
    [[nodiscard]] QString money(int64_t minorUnits, const QString &currencyCode);
    [[nodiscard]] int fractionDigits(const QString &currencyCode);
    [[nodiscard]] QString clientName(const DocumentRow &row);
    [[nodiscard]] QString statusTitle(const DocumentRow &row);
    [[nodiscard]] QString dateText(const QDateTime &date);

    Context *m_context;
    QDateTime m_startOfToday;
    DayCalendar m_calendar;
    QLocale m_locale;
    QHash<QString, int> m_fractionDigits;
    QHash<QString, QString> m_upperCodes;
    QHash<QString, QString> m_clientNames; // display name by stored name
    std::shared_ptr<DayTexts> m_dayTexts;
    std::array<std::array<QString, 4>, 8> m_statusTitles {}; // by display status and kind
};

namespace QuickSearch {

// The whole index of the store: documents (recurring templates among them), then clients,
// catalog items and projects. `today` decides overdue and expired documents.
[[nodiscard]] QList<SearchItem> items(Context *context, const QDateTime &today,
    const DayCalendar &calendar = DayCalendar::system(), const QLocale &locale = QLocale());

} // namespace QuickSearch
