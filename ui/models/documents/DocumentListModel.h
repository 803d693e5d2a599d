#pragma once

#include "ui/models/documents/ListIdentity.h"

#include "core/documents/DocumentRow.h"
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
    [[nodiscard]] const QList<DocumentRow> &shown() const { return m_shown; }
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
    void follow(const ObjectChanges &changes);
    void scheduleFetch();
    // The rows read again after changes, and whether the list holds the same documents
    // (none left, none came).
    struct Partial
    {
        QList<DocumentRow> rows;
        bool sameDocuments = true;
    };
    // Reads again only the rows of what changed since the last fetch, in place; nothing when
    // that read failed.
    [[nodiscard]] std::optional<Partial> refreshChanged();
    // Puts rows read again in place of the shown ones when each keeps its place (shown or not,
    // the same sort keys, the same day): no filtering and sorting of every row. False,
    // changing nothing, otherwise.
    [[nodiscard]] bool updateInPlace(const QList<DocumentRow> &rows);
    // Makes the shown rows from the fetched ones.
    void filter();
    void show(QList<DocumentRow> rows);
    // Reports the change from the shown rows to `rows` row by row; false, changing nothing,
    // when a uuid shows twice (records made twice on two computers, before their clean-up).
    [[nodiscard]] bool update(QList<DocumentRow> &rows);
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
    QList<DocumentRow> m_shown;
    // The row of each shown uuid, made again on first use after the rows changed.
    mutable QHash<QUuid, int> m_rowOf;
    mutable bool m_rowOfValid = false;
    ListIdentity m_identity;
    // The moment the shown rows' statuses were worked out for.
    QDateTime m_today;
    bool m_fetchPending = false;
    // What changed since the last fetch of what rows show: only the rows of those
    // documents, and of the documents of those clients and projects, are read again.
    QSet<QUuid> m_changedUuids;
    QSet<ObjectID> m_changedIDs;
    QSet<ObjectID> m_changedClients;
    QSet<ObjectID> m_changedProjects;
    bool m_fullFetchPending = false;
    QTimer m_midnight;
};
