#pragma once

#include "ui/models/documents/ListIdentity.h"

#include "core/documents/DocumentRow.h"
#include "core/documents/PackedRows.h"
#include "core/documents/DocumentSort.h"
#include "core/model/DocumentKind.h"

#include <QAbstractTableModel>
#include <QDateTime>
#include <QHash>
#include <QList>
#include <QLocale>
#include <QPointer>
#include <QSet>
#include <QString>
#include <QTimer>
#include <QUuid>

#include <optional>
#include <vector>

class DocumentsModel;
struct ObjectChanges;

// The rows of the invoice or the quote table: the documents model's visible rows of the list
// with the texts of the six columns. Rows are read again, at most once per turn of the event
// loop, after changes of what they show: those of the documents changed, of the documents of
// a renamed client or project, of the document of a payment or reminder. Changes of anything
// else (a client's phone) read nothing. The rows are filtered again when the day changes, since
// statuses move at midnight. A new list identity (filter, applied search, sort order) resets
// the table; under the same identity inserted, removed, moved and changed rows are reported
// one by one, so the selection and the scroll position stay. The model never sorts: a
// header click writes the documents model's sort order. A failing store reads as no
// documents. Main thread only.
class DocumentListModel final : public QAbstractTableModel
{
    Q_OBJECT
    Q_PROPERTY(int totalCount READ totalCount NOTIFY countsChanged)
    Q_PROPERTY(QString subtitle READ subtitle NOTIFY countsChanged)

public:
    enum Column : int { number, status, client, date, due, total, columnCount_ };
    enum Role : int {
        // The document's uuid.
        uuidRole = Qt::UserRole + 1,
        // The cell's first line; Qt::DisplayRole holds both lines.
        lineRole,
        // The small second line ("Credit note", "2nd reminder", "€80.00 due"), or empty.
        captionRole,
        // How the first line is coloured, a Tone.
        toneRole,
        // On the Status column: the DisplayStatus and the DocumentKind, as integers.
        displayStatusRole,
        kindRole,
        // On the No. column: the assistant that drafted the document, or empty.
        madeByRole,
    };
    enum class Tone : int { primary, secondary, alert };

    // `model` is not owned and must outlive the table model. `listKind` is invoice (which
    // lists credit notes too) or quote. `locale` formats dates and amounts.
    DocumentListModel(DocumentsModel *model, DocumentKind listKind, QLocale locale = QLocale(),
        QObject *parent = nullptr);

    // The kinds a list shows.
    [[nodiscard]] static QList<DocumentKind> kinds(DocumentKind listKind);
    // "1 invoice", "14 invoices", "0 quotes".
    [[nodiscard]] static QString countText(qsizetype count, DocumentKind listKind);
    // Empty without documents; "<shown> of <total>" while a search is typed or a filter is
    // set; else countText() of the total.
    [[nodiscard]] static QString subtitle(
        qsizetype shown, qsizetype total, bool searchedOrFiltered, DocumentKind listKind);
    // The sort key of a column, none for columns that don't sort.
    [[nodiscard]] static std::optional<DocumentSort::Key> sortKey(int column);
    [[nodiscard]] static int column(DocumentSort::Key key);

    [[nodiscard]] DocumentsModel *documentsModel() const;
    [[nodiscard]] DocumentKind listKind() const { return m_listKind; }
    // Every document of the list, shown or not.
    [[nodiscard]] int totalCount() const { return int(m_all.size()); }
    // Every document of the list in store order, and the positions in it of the rows shown,
    // in the table's order: the table's rows are never copies.
    [[nodiscard]] const QList<DocumentRow> &allRows() const { return m_all; }
    [[nodiscard]] const std::vector<qsizetype> &shownPositions() const { return m_shown; }
    // The row shown at `row`, which must be one of the table's rows.
    [[nodiscard]] const DocumentRow &shownRow(int row) const { return rowAt(m_shown[size_t(row)]); }
    [[nodiscard]] QString subtitle() const;
    [[nodiscard]] ListIdentity identity() const;
    // Null outside the rows.
    [[nodiscard]] QUuid uuid(int row) const;
    // The row of the document, or -1 when it isn't shown.
    [[nodiscard]] int row(const QUuid &uuid) const;

    // Sorts as a header click does: a sortable column becomes the whole sort order, and a
    // second click on it reverses it. Numbers, dates and totals start highest first, statuses
    // in their stored order.
    void sortByColumn(int column);
    // Fetches again now.
    void refresh();
    // Lets the rows go while the list can't be seen (its section was left), keeping them
    // packed in a fraction of their memory and reading nothing for changes meanwhile, only
    // noting which documents changed; taken back, the rows are unpacked and just those
    // documents read again (everything after a refresh() or too many changes). The table
    // shows no rows while released.
    void setReleased(bool released);
    [[nodiscard]] bool isReleased() const { return m_released; }
    // Filters again when the day changed since the rows were made; the model's own timer
    // calls it at each midnight, and it is harmless at any other time.
    void checkDay();

    [[nodiscard]] int rowCount(const QModelIndex &parent = QModelIndex()) const override;
    [[nodiscard]] int columnCount(const QModelIndex &parent = QModelIndex()) const override;
    [[nodiscard]] QVariant data(const QModelIndex &index, int role) const override;
    [[nodiscard]] QVariant headerData(
        int section, Qt::Orientation orientation, int role) const override;
    [[nodiscard]] Qt::ItemFlags flags(const QModelIndex &index) const override;

signals:
    void countsChanged();
    // After the rows were reset for a new identity.
    void identityChanged();

private:
    // Where the rows shown before a change of m_all are after it: in the old list, kept whole
    // (`rows`), or in m_all, where each moved (`moved` by old position, empty when none did),
    // except those read again or gone, whose old values are kept by old position.
    struct Before
    {
        const QList<DocumentRow> *rows = nullptr;
        std::vector<qsizetype> moved;
        QHash<qsizetype, DocumentRow> replaced;
    };
    // The rows read again after changes, whether the list holds the same documents (none
    // left, none came), and where the shown rows were before.
    struct Partial
    {
        QList<DocumentRow> rows;
        bool sameDocuments = true;
        Before before;
    };

    void followMerged(const ObjectChanges &changes, bool &any);
    void follow(const ObjectChanges &changes);
    void scheduleFetch();
    // Reads again only the rows of what changed since the last fetch, in place; nothing,
    // changing nothing, when that read failed.
    [[nodiscard]] std::optional<Partial> refreshChanged();
    // Reports rows read again in place of the shown ones when each keeps its place (shown or
    // not, the same sort keys, the same day): no filtering and sorting of every row. False,
    // reporting nothing, otherwise.
    [[nodiscard]] bool updateInPlace(const QList<DocumentRow> &rows, const Before &before);
    // Makes the shown rows from the fetched ones.
    void filter();
    void refilter(const Before &before);
    void show(std::vector<qsizetype> next, const Before &before);
    // Reports the change from the shown rows to `next` row by row; false, changing nothing,
    // when a uuid shows twice (records made twice on two computers, before their clean-up).
    [[nodiscard]] bool update(const std::vector<qsizetype> &next, const Before &before);
    // The value a shown row had before m_all changed; `position` is from m_shown.
    [[nodiscard]] const DocumentRow &previous(const Before &before, qsizetype position) const;
    [[nodiscard]] const DocumentRow &rowAt(qsizetype position) const
    {
        return position >= 0 ? m_all.at(position) : m_departing.at(-1 - position);
    }
    void scheduleMidnight();
    [[nodiscard]] QString line(const DocumentRow &row, int column) const;
    [[nodiscard]] QString caption(const DocumentRow &row, int column) const;
    [[nodiscard]] QString accessibleText(const DocumentRow &row, int column) const;
    [[nodiscard]] Tone tone(const DocumentRow &row, int column) const;
    [[nodiscard]] QString money(const DocumentRow &row, qint64 minorUnits) const;

    const QPointer<DocumentsModel> m_model;
    const DocumentKind m_listKind;
    const QLocale m_locale;
    QList<DocumentRow> m_all;
    // Positions in m_all; while update() reports rows gone, theirs are -1 - their index in
    // m_departing, which holds their last values.
    std::vector<qsizetype> m_shown;
    QList<DocumentRow> m_departing;
    // The row of each shown uuid, made again on first use after the rows changed.
    mutable QHash<QUuid, int> m_rowOf;
    mutable bool m_rowOfValid = false;
    ListIdentity m_identity;
    // The rows passing the filter in the sort order, for the filter and sort of
    // m_filteredFor on the day of m_filteredDay: a search only picks among them, so typing
    // neither filters nor sorts every row again. Made again after the rows change.
    std::vector<qsizetype> m_filtered;
    std::optional<ListIdentity> m_filteredFor;
    QDate m_filteredDay;
    // The moment the shown rows' statuses were worked out for.
    QDateTime m_today;
    bool m_fetchPending = false;
    bool m_released = false;
    // The rows while released; empty when they have to be read again in full. With them, the
    // filtered positions and what they were for, kept while nothing changes.
    std::optional<PackedRows> m_packed;
    std::vector<qsizetype> m_packedFiltered;
    std::optional<ListIdentity> m_packedFilteredFor;
    QDate m_packedFilteredDay;
    // What changed since the last fetch of what rows show: only the rows of those
    // documents, and of the documents of those clients and projects, are read again.
    QSet<QUuid> m_changedUuids;
    QSet<ObjectID> m_changedIDs;
    QSet<ObjectID> m_changedClients;
    QSet<ObjectID> m_changedProjects;
    bool m_fullFetchPending = false;
    // The full fetch is being read beside the window; the list reads it once it is in.
    bool m_readingAhead = false;
    QTimer m_midnight;
};
