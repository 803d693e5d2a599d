#pragma once

#include "ui/models/clients/ClientSort.h"

#include "core/model/ClientKind.h"

#include <QAbstractTableModel>
#include <QList>
#include <QLocale>
#include <QPointer>
#include <QString>
#include <QUuid>

#include <optional>

class Client;
class ClientsModel;
struct ObjectChanges;

// The rows of the clients table: the clients model's visible clients with the texts of the
// five columns. A change of the search or the sort order rebuilds the table (its identity is
// both); a change of clients, contact persons or documents refreshes the rows in place while
// the same clients stay in the same order, so the selection and the scroll position survive
// an edit. A failing store reads as no clients. Main thread only.
class ClientsTableModel final : public QAbstractTableModel
{
    Q_OBJECT
    Q_PROPERTY(int totalCount READ totalCount NOTIFY countsChanged)

public:
    enum Column : int { number, name, email, city, country, columnCount_ };
    enum Role : int {
        // The client's uuid.
        uuidRole = Qt::UserRole + 1,
        // Whether the cell's text is drawn in the secondary style.
        secondaryRole,
        // The client's kind, on the Name column only.
        kindRole,
    };

    // `model` is not owned and must outlive the table model. `locale` names the countries.
    explicit ClientsTableModel(
        ClientsModel *model, QLocale locale = QLocale(), QObject *parent = nullptr);

    // Empty without clients; "<visible> of <total>" while a search is typed (spaces count);
    // else "1 client" or "<total> clients".
    [[nodiscard]] static QString subtitle(int visible, int total, const QString &searchText);
    [[nodiscard]] static ClientSort::Key sortKey(int column);

    // Every client of the store, matching the search or not.
    [[nodiscard]] int totalCount() const { return m_totalCount; }
    [[nodiscard]] QString subtitle() const;
    [[nodiscard]] QUuid uuid(int row) const;
    // Null outside the rows.
    [[nodiscard]] Client *client(int row) const;
    // The row of the client, or -1 when it isn't shown.
    [[nodiscard]] int row(const QUuid &uuid) const;
    // Sorts by the column as a header click does: the column first (flipped when it was first
    // already), the other keys after it.
    void sortByColumn(int column);

    [[nodiscard]] int rowCount(const QModelIndex &parent = QModelIndex()) const override;
    [[nodiscard]] int columnCount(const QModelIndex &parent = QModelIndex()) const override;
    [[nodiscard]] QVariant data(const QModelIndex &index, int role) const override;
    [[nodiscard]] QVariant headerData(
        int section, Qt::Orientation orientation, int role) const override;

    // Reads everything again and resets the rows.
    void reload();

signals:
    void countsChanged();

private:
    struct Row
    {
        Client *client = nullptr; // lives as long as its context
        QString number;
        QString name;
        bool unnamed = false;
        ClientKind kind = ClientKind::organization;
        QString email;
        QString city;
        QString country;
        bool operator==(const Row &) const = default;
    };

    void follow(const ObjectChanges &changes);
    void rebuild();
    [[nodiscard]] Row makeRow(Client *client) const;

    const QPointer<ClientsModel> m_model;
    const QLocale m_locale;
    QList<Row> m_rows;
    int m_totalCount = 0;
};
