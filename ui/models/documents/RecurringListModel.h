#pragma once

#include "core/documents/RecurringSchedule.h"

#include "core/store/ObjectID.h"

#include <QAbstractTableModel>
#include <QDateTime>
#include <QList>
#include <QSet>
#include <QLocale>
#include <QPointer>
#include <QString>
#include <QUuid>

class Document;
class DocumentsModel;
struct ObjectChanges;

// The rows of the recurring table: every recurring template by title, as plain rows made at
// each fetch. The templates are fetched again, at most once per turn of the event loop, after
// a template changes (or a document becomes or stops being one) or a client of one is renamed,
// here or by another writer (any document another writer saved).
// The same uuids in the same order update the rows in place, so
// the selection and the scroll position stay; another order resets the table. Main thread only.
class RecurringListModel final : public QAbstractTableModel
{
    Q_OBJECT
    Q_PROPERTY(QString subtitle READ subtitle NOTIFY countsChanged)

public:
    enum Column : int { name, schedule, nextInvoice, made, status, amount, columnCount_ };
    enum Role : int {
        uuidRole = Qt::UserRole + 1,
        // The cell's first line; Qt::DisplayRole holds both lines.
        lineRole,
        // On the Name column: the client's name or "No client".
        captionRole,
        // Whether the first line is dimmed.
        secondaryRole,
        // On the Status column: the RecurringState as an integer.
        stateRole,
    };

    struct Row
    {
        QUuid uuid;
        QString name;
        QString client;
        QString schedule;
        RecurringState state = RecurringState::active;
        std::optional<QDateTime> nextIssueDate;
        QString made;
        bool isPaused = false;
        qint64 totalMinorUnits = 0;
        QString currencyCode;

        bool operator==(const Row &) const = default;
    };

    // What the context menu offers for one template.
    struct Menu
    {
        QUuid uuid;
        bool canCreate = false;
        // "Pause" or "Resume".
        QString pauseTitle;
        bool canPause = false;
    };

    // `model` is not owned and must outlive the table model.
    explicit RecurringListModel(
        DocumentsModel *model, QLocale locale = QLocale(), QObject *parent = nullptr);

    // Empty without templates, else "1 recurring invoice", "4 recurring invoices".
    [[nodiscard]] static QString subtitle(qsizetype count);
    // "Delete "Rent"?" for one template, else "Delete 3 recurring invoices?".
    [[nodiscard]] static QString deleteTitle(const QList<Document *> &templates);
    [[nodiscard]] static Row row(const Document &document, const DayCalendar &calendar);

    [[nodiscard]] DocumentsModel *documentsModel() const;
    [[nodiscard]] QString subtitle() const { return subtitle(m_rows.size()); }
    // The title of the confirmation for the documents model's pending deletion.
    [[nodiscard]] QString deleteTitle() const;
    [[nodiscard]] const QList<Row> &rows() const { return m_rows; }
    // Null outside the rows.
    [[nodiscard]] QUuid uuid(int row) const;
    // -1 when the template isn't listed.
    [[nodiscard]] int row(const QUuid &uuid) const;
    // The menu for a set of ids: none unless that is one id of a template that resolves.
    [[nodiscard]] std::optional<Menu> menu(const QList<QUuid> &ids) const;

    // Fetches again now.
    void refresh();

    [[nodiscard]] int rowCount(const QModelIndex &parent = QModelIndex()) const override;
    [[nodiscard]] int columnCount(const QModelIndex &parent = QModelIndex()) const override;
    [[nodiscard]] QVariant data(const QModelIndex &index, int role) const override;
    [[nodiscard]] QVariant headerData(
        int section, Qt::Orientation orientation, int role) const override;

signals:
    void countsChanged();

private:
    void follow(const ObjectChanges &changes);
    [[nodiscard]] bool concerns(const ObjectChanges &changes) const;
    [[nodiscard]] QString line(const Row &row, int column) const;

    const QPointer<DocumentsModel> m_model;
    const QLocale m_locale;
    QList<Row> m_rows;
    // The clients the rows name.
    QSet<ObjectID> m_clients;
    // The rows' templates.
    QSet<ObjectID> m_documents;
    bool m_fetchPending = false;
};
