#pragma once

#include "core/clientimport/ClientImportRow.h"

#include <QAbstractTableModel>
#include <QLocale>
#include <QPointer>
#include <QString>

#include <cstdint>

class ClientImportSession;
class QThreadPool;

// The preview table of the import sheet: one row per data row of the file, in file order, with
// its status, name (with contact and note), e-mail address and place. Follows the session: a
// change of the plan rebuilds the rows. Main thread only.
class ClientImportRowsModel final : public QAbstractTableModel
{
    Q_OBJECT

public:
    enum Column : int { status, name, email, place, columnCount_ };
    // What a row's status symbol shows.
    enum class Mark : uint8_t { empty, duplicate, warning, newClient };
    enum Role : int {
        // The row's Mark as an int, on every column.
        markRole = Qt::UserRole + 1,
        // The contact person's name under the Name; empty for none.
        contactRole,
        // The note under the Name (see note()); empty for none.
        noteRole,
        // Whether the row becomes a new client; others are drawn in the secondary style.
        isNewRole,
    };

    // `session` is not owned; the model empties when it goes. `locale` names the countries.
    explicit ClientImportRowsModel(
        ClientImportSession *session, QLocale locale = QLocale(), QObject *parent = nullptr);

    [[nodiscard]] static Mark mark(const ClientImportRow &row);
    // The status symbol's help text.
    [[nodiscard]] static QString help(Mark mark);
    // New rows: their warnings joined by " · "; duplicates: "<name> is already there", with
    // "Skipped: " before it while duplicates are skipped; empty rows: "Skipped: no name or
    // email".
    [[nodiscard]] static QString note(const ClientImportRow &row, bool skipDuplicates);
    // The city and the country's name, leaving out what is empty or unknown.
    [[nodiscard]] static QString placeText(const ClientImportRow &row, const QLocale &locale);

    [[nodiscard]] int rowCount(const QModelIndex &parent = QModelIndex()) const override;
    [[nodiscard]] int columnCount(const QModelIndex &parent = QModelIndex()) const override;
    [[nodiscard]] QVariant data(const QModelIndex &index, int role) const override;
    [[nodiscard]] QVariant headerData(
        int section, Qt::Orientation orientation, int role) const override;

private:
    // Ends the model's share of the rows while the session works out new ones, so that the
    // preview can write over their storage; the reset lasts until reload.
    void release();
    void reload();

    const QPointer<ClientImportSession> m_session;
    // Where the session's rows are let go of (not owned; outlives the model).
    QThreadPool *const m_planners;
    const QLocale m_locale;
    QList<ClientImportRow> m_rows;
    bool m_skipDuplicates = true;
    // Between release and reload.
    bool m_released = false;
};
