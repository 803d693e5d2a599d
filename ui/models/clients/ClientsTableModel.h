#pragma once

#include "ui/models/clients/ClientSort.h"
#include "ui/models/records/RecordTableModel.h"

#include "core/model/ClientKind.h"

#include <QCollator>
#include <QHash>
#include <QList>
#include <QLocale>
#include <QPointer>
#include <QSet>
#include <QString>
#include <QStringList>
#include <QUuid>

#include <atomic>
#include <chrono>
#include <functional>
#include <memory>
#include <optional>

class Client;
class ClientsModel;
class QThreadPool;
struct ObjectChanges;

// The rows of the clients table: the clients model's visible clients with the texts of the
// five columns. The table keeps a row for every client, shown or hidden by the search, with
// what the sort order and the search read, so that a new sort order or search puts those
// rows in order again without reading a record: on the window's thread for a few thousand
// rows, on a thread of its own for more (the rows it had show meanwhile; a newer order,
// search or reading wins over one still worked out). A client made, changed or deleted takes
// its row to its place one row at a time (the views keep their selection and scroll
// position); other writers' changes and long runs of changes read every client again, a large
// library over turns (an empty table showing the rows read so far meanwhile). A failing store
// reads as no clients. Main thread only.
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

    // How a large library is read: `clients` as readAtOnce, `slice` as readSlice, `stretch`
    // as setReadSlice's, `showAfter` as showReadAfter (tests set small ones).
    struct Slicing
    {
        int clients;
        int slice;
        std::chrono::milliseconds stretch;
        std::chrono::milliseconds showAfter;
    };

    // `model` is not owned and must outlive the table model. `locale` names the countries.
    // Many rows are put in order on `arrangers` (not owned), by default a pool of the app's own.
    explicit ClientsTableModel(ClientsModel *model, QLocale locale = QLocale(),
        QObject *parent = nullptr, QThreadPool *arrangers = nullptr);
    // Reading a library of more than `slicing.clients` clients a slice of as many at a time
    // from the start.
    ClientsTableModel(ClientsModel *model, QLocale locale, Slicing slicing);
    ~ClientsTableModel() override;

    // Up to this many rows are put in order on the window's thread, at once.
    static constexpr qsizetype arrangedAtOnce = 2'000;
    void setArrangedAtOnce(qsizetype rows) { m_arrangedAtOnce = rows; }
    // Up to this many clients are read at once; a larger library is read a slice of
    // `readSlice` clients at a time, a few slices a turn, the rows shown until then staying.
    static constexpr int readAtOnce = 2'000;
    static constexpr int readSlice = 500;
    // Both counts at once; `stretch`: how long a turn goes on reading slices (one at least).
    void setReadSlice(int clients, std::chrono::milliseconds stretch = std::chrono::milliseconds(20))
    {
        m_readAtOnce = clients;
        m_readSlice = clients;
        m_readStretch = stretch;
    }
    // While every client is read again, over turns, until the rows read show.
    [[nodiscard]] bool reading() const { return m_reading || m_pending.read; }
    // A reading with no complete rows to show meanwhile (the first one) shows the rows read so
    // far once it has gone on this long, and again after twice as long each time.
    static constexpr std::chrono::milliseconds showReadAfter = std::chrono::milliseconds(250);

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
    void followChanges(const ObjectChanges &changes) override;
    void followSearch() override;
    void followHeld(const ObjectChanges &changes) override;
    void released() override;
    void letGo(QHash<QUuid, int> rowOf, QSet<QUuid> selection) override;

private:
    ClientsTableModel(ClientsModel *model, QLocale locale, QObject *parent, QThreadPool *arrangers,
        Slicing slicing);

    struct Row : RecordRow<Client, columnCount_>
    {
        ClientKind kind = ClientKind::organization;
        // What the sort order and the lookup of rows read beside the texts, so that rows can
        // be put in order away from the records.
        QUuid uuid;
        QString name;
        QString countryCode;
        // The other texts the search looks through: phone, postal code, VAT and tax IDs, and
        // each contact person's name and e-mail.
        QStringList searched;
        bool operator==(const Row &) const = default;
    };
    // What rows are put in order for.
    struct Request
    {
        ClientSortOrder order;
        QString search;
        QLocale locale;
        // Its rows come with the rows put in order.
        QSet<QUuid> selection;
        // Clients whose rows are left out (changed or deleted since the rows were taken).
        QSet<QUuid> replaced;
        // The rows are those a reading has read so far.
        bool soFar = false;
    };
    [[nodiscard]] Request request() const;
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
    // The rows of `shown`, `hidden` and `read` (less the request's replaced ones) and of
    // `added` that match the request's search in its sort order (with the rows of its
    // selection) and the others; nothing once `superseded`. Reads rows only, never records:
    // any thread.
    [[nodiscard]] static std::optional<Arranged> arrange(QList<Row> shown, QList<Row> hidden,
        QList<QList<Row>> read, QList<QList<Row>> added, const Request &request,
        const std::function<bool()> &superseded);
    // Reads slices of the clients and then, a turn later, of their contact persons' texts,
    // until a short stretch is spent; the last slice puts the rows read in order.
    struct Reading;
    void readSlices();
    // readSlices on the next turn of the event loop, unless a newer reading came.
    void readNextTurn();
    // The clients there are: `stored` (the store's count) with the context's changes taken in,
    // `inserted` its records made and not saved yet.
    [[nodiscard]] qint64 clientCount(qint64 stored, const QList<Record *> &inserted) const;
    // Puts every row (with m_pending's changes) in order for the list model's sort order and search, on
    // the window's thread or on m_arrangers; shows them when no newer build came meanwhile.
    void rearrange();
    void show(Arranged arranged, const Request &request);

    // Follows a change of a few clients or contact persons row by row; false for changes it
    // can't follow so (the table then reads every client again).
    [[nodiscard]] bool followInPlace(const ObjectChanges &changes);
    // A client's row comes, changes or goes, in the order and search the rows are in.
    void place(Row row);
    void replace(Row row);
    void drop(const QUuid &uuid);
    // Whether `a` comes before `b` in the order the rows are shown in.
    [[nodiscard]] bool before(const Row &a, const Row &b) const;

    // Each code's name in the table's locale, looked up once per build: a lookup makes the
    // locale's display names anew.
    using CountryNames = QHash<QString, QString>;
    // `contacts` holds the names and e-mails of the client's contact persons.
    [[nodiscard]] Row makeRow(Client *client, CountryNames &countries, QStringList contacts) const;
    // The names and e-mails of the client's contact persons, read from the store.
    [[nodiscard]] static QStringList contactTexts(const Client *client);

    const QPointer<ClientsModel> m_model;
    const QLocale m_locale;
    QThreadPool *const m_arrangers;
    // Compares the rows one at a time as they come or change.
    const QCollator m_collator;
    qsizetype m_arrangedAtOnce = arrangedAtOnce;
    // The shown rows, in m_shownOrder, matching m_shownSearch; the rows of the other clients,
    // in no order.
    QList<Row> m_rows;
    QList<Row> m_hidden;
    ClientSortOrder m_shownOrder;
    QString m_shownSearch;
    Held m_held;
    // Lets go of the held rows (away from the window when there are many); what is held from
    // now on is `whole` or not.
    void dropHeld(bool whole);
    CountryNames m_heldCountries;
    // Numbers the builds: rows put in order away from the window show only if no build came
    // after them. The last one's number is shared with the thread, which stops working on an
    // older one.
    quint64 m_builds = 0;
    std::shared_ptr<std::atomic<quint64>> m_latest = std::make_shared<std::atomic<quint64>>(0);
    // Rows are put in order away from the window.
    bool m_arranging = false;
    // What the rows put in order must take in that the shown ones don't: an import's new
    // rows, and the rows of clients changed or deleted meanwhile (their uuids replaced). During
    // a reading the changed rows go with every build until the rows read show: a slice read
    // before a change holds the client as it was.
    struct Pending
    {
        QList<QList<Row>> turns;
        QHash<QUuid, Row> rows;
        QSet<QUuid> replaced;
        // The rows of a full reading, a list per slice, put in order in place of the kept ones.
        std::optional<QList<QList<Row>>> read;
    };
    Pending m_pending;
    int m_readAtOnce = readAtOnce;
    int m_readSlice = readSlice;
    std::chrono::milliseconds m_readStretch = std::chrono::milliseconds(20);
    std::chrono::milliseconds m_showReadAfter = showReadAfter;
    // The rows shown are a reading's rows read so far, not every client.
    bool m_partial = false;
    // The full reading going on over turns, if any; a newer one replaces it.
    std::unique_ptr<Reading> m_reading;
};
