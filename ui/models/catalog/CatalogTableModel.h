#pragma once

#include "ui/models/catalog/CatalogSort.h"

#include <QAbstractTableModel>
#include <QHash>
#include <QList>
#include <QLocale>
#include <QPointer>
#include <QString>
#include <QUuid>

#include <cstdint>
#include <optional>

class CatalogItem;
class CatalogModel;
struct ObjectChanges;

// The rows of the catalog table: the catalog model's visible items with their name, unit,
// price and tax texts. Lookups that every row shares (the default rate, the rates by uuid,
// one title per unit reference) are made once per build, not per row. A store error while
// reading items, rates or units leaves the table empty and is kept in errorMessage, never
// read as "no rate" or "Deleted unit".
//
// A change of the search or the sort order rebuilds the table; changes of items, rates, units
// or the business refresh the rows in place when the same items stay in the same order.
// Main thread only.
class CatalogTableModel final : public QAbstractTableModel
{
    Q_OBJECT
    Q_PROPERTY(QString errorMessage READ errorMessage NOTIFY errorMessageChanged)
    Q_PROPERTY(int totalCount READ totalCount NOTIFY countsChanged)

public:
    enum Column : int { name, unit, price, tax, columnCount_ };
    enum Role : int {
        // The item's uuid.
        uuidRole = Qt::UserRole + 1,
        // The details shown under the name; empty for none.
        detailsRole,
        // Whether the cell's text is drawn in the secondary style.
        secondaryRole,
    };

    // The tax-rate lookups of one build.
    struct Rates
    {
        bool exempt = false;
        std::optional<int32_t> defaultRate;
        QHash<QUuid, int32_t> byID;
    };

    // `model` is not owned and must outlive the table model. `locale` writes prices.
    explicit CatalogTableModel(
        CatalogModel *model, QLocale locale = QLocale(), QObject *parent = nullptr);

    // "None" when exempt; the chosen rate, else the default rate, as a percentage; else "—".
    [[nodiscard]] static QString taxText(const QUuid &chosenRate, const Rates &rates);
    // Empty without items; "<visible> of <total>" while a search is typed (spaces count);
    // else "1 item" or "<total> items".
    [[nodiscard]] static QString subtitle(int visible, int total, const QString &searchText);

    [[nodiscard]] const QString &errorMessage() const { return m_errorMessage; }
    // Every catalog item of the store, matching or not.
    [[nodiscard]] int totalCount() const { return m_totalCount; }
    [[nodiscard]] QString subtitle() const;
    [[nodiscard]] QUuid uuid(int row) const;
    // The row of the item, or -1 when it isn't shown.
    [[nodiscard]] int row(const QUuid &uuid) const;
    // The sort key of a column; none for Tax.
    [[nodiscard]] static std::optional<CatalogSort::Key> sortKey(int column);
    // Sorts by the column as a header click does: the column first (flipped when it was
    // first already), the earlier keys after it. Does nothing for Tax.
    void sortByColumn(int column);

    [[nodiscard]] int rowCount(const QModelIndex &parent = QModelIndex()) const override;
    [[nodiscard]] int columnCount(const QModelIndex &parent = QModelIndex()) const override;
    [[nodiscard]] QVariant data(const QModelIndex &index, int role) const override;
    [[nodiscard]] QVariant headerData(
        int section, Qt::Orientation orientation, int role) const override;

    // Reads everything again; a rebuild resets the rows.
    void reload();

signals:
    void errorMessageChanged();
    void countsChanged();

private:
    struct Row
    {
        CatalogItem *item = nullptr; // lives as long as its context
        QString name;
        bool unnamed = false;
        QString details;
        QString unit;
        QString price;
        QString tax;
        bool operator==(const Row &) const = default;
    };

    void follow(const ObjectChanges &changes);
    void rebuild();
    void setErrorMessage(const QString &message);

    const QPointer<CatalogModel> m_model;
    const QLocale m_locale;
    QList<Row> m_rows;
    int m_totalCount = 0;
    QString m_errorMessage;
};
