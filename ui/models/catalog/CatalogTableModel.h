#pragma once

#include "ui/models/catalog/CatalogSort.h"
#include "ui/models/records/RecordTableModel.h"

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
// Changes of items, rates, units or the business refresh the rows in place when the same items
// stay in the same order. Main thread only.
class CatalogTableModel final : public RecordTableModel
{
    Q_OBJECT

public:
    enum Column : int { name, unit, price, tax, columnCount_ };
    enum Role : int {
        // The item's uuid.
        uuidRole = RecordTableModel::uuidRole,
        // The details shown under the name; empty for none.
        detailsRole = RecordTableModel::firstOwnRole,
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
    // The sort key of a column; none for Tax.
    [[nodiscard]] static std::optional<CatalogSort::Key> sortKey(int column);

    using RecordTableModel::subtitle;

protected:
    // Prices at the trailing edge.
    [[nodiscard]] Qt::Alignment alignment(int column) const override;
    [[nodiscard]] QVariant cellData(int row, int column, int role) const override;
    void rebuild() override;

private:
    struct Row : RecordRow<CatalogItem, columnCount_>
    {
        QString details;
        bool operator==(const Row &) const = default;
    };

    const QPointer<CatalogModel> m_model;
    const QLocale m_locale;
    QList<Row> m_rows;
};
