#pragma once

#include "ui/models/clients/ClientSort.h"
#include "ui/models/records/RecordTableModel.h"

#include "core/model/ClientKind.h"

#include <QHash>
#include <QList>
#include <QLocale>
#include <QPointer>
#include <QSet>
#include <QString>
#include <QUuid>

#include <optional>

class Client;
class ClientsModel;
struct ObjectChanges;

// The rows of the clients table: the clients model's visible clients with the texts of the
// five columns. A change of clients, contact persons or documents refreshes the rows in place
// while the same clients stay in the same order. A failing store reads as no clients. Main
// thread only.
class ClientsTableModel final : public RecordTableModel
{
    Q_OBJECT

public:
    enum Column : int { number, name, email, city, country, columnCount_ };
    enum Role : int {
        // The client's uuid.
        uuidRole = RecordTableModel::uuidRole,
        // Whether the cell's text is drawn in the secondary style.
        secondaryRole = RecordTableModel::firstOwnRole,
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

    using RecordTableModel::subtitle;
    // Null outside the rows.
    [[nodiscard]] Client *client(int row) const;

protected:
    [[nodiscard]] QVariant cellData(int row, int column, int role) const override;
    void rebuild() override;
    void followHeld(const ObjectChanges &changes) override;
    void released() override;

private:
    struct Row : RecordRow<Client, columnCount_>
    {
        ClientKind kind = ClientKind::organization;
        // What the sort order and the lookup of rows read beside the texts, so that rows can
        // be put in order away from the records.
        QUuid uuid;
        QString name;
        QString countryCode;
        bool operator==(const Row &) const = default;
    };
    // The rows of the clients made while the list held its rows, made as each turn reported
    // them, a list per turn (one list growing to hundreds of thousands of rows would move
    // them all, on the window's thread, each time it outgrew its storage); `whole` until a
    // change that isn't a new client came (the table then reads every client again).
    struct Held
    {
        QList<QList<Row>> turns;
        bool whole = true;
    };
    struct Arranged;
    // `shown` and `added` in the sort order, with the rows of `selection`; any thread.
    [[nodiscard]] static Arranged arrange(QList<Row> shown, QList<QList<Row>> added,
        ClientSortOrder order, QLocale locale, const QSet<QUuid> &selection);

    // Each code's name in the table's locale, looked up once per build: a lookup makes the
    // locale's display names anew.
    using CountryNames = QHash<QString, QString>;
    [[nodiscard]] Row makeRow(Client *client, CountryNames &countries) const;

    const QPointer<ClientsModel> m_model;
    const QLocale m_locale;
    QList<Row> m_rows;
    Held m_held;
    CountryNames m_heldCountries;
    // Numbers the builds: rows put in order away from the window show only if no build came
    // after them.
    quint64 m_builds = 0;
};
