/*
 * Shows the import session's planned rows as a flat, read-only table. The model keeps its own
 * share of the session's row list and derives marks, notes and places from it on request. A plan
 * change runs in two steps: release opens a model reset and gives the rows up, then reload takes
 * the session's current rows and closes the reset. A reload without a release before it opens its
 * own reset, so each begin has exactly one end.
 */
#include "ui/models/clients/ClientImportRowsModel.h"

#include "ui/models/clients/ClientImportSession.h"

#include "core/values/Countries.h"
#include "core/values/PlainText.h"

#include <QStringList>

#include <utility>

ClientImportRowsModel::ClientImportRowsModel(
    ClientImportSession *session, QLocale locale, QObject *parent)
    : QAbstractTableModel(parent)
    , m_session(session)
    , m_planners(session ? session->planners() : nullptr)
    , m_locale(std::move(locale))
{
    if (m_session) {
        // The session emits planChanged before it drops its own rows and rowsChanged after that,
        // which gives the order release, then reload.
        connect(
            m_session, &ClientImportSession::planChanged, this, &ClientImportRowsModel::release);
        connect(m_session, &ClientImportSession::rowsChanged, this, &ClientImportRowsModel::reload);
        // QPointers are already null when destroyed is emitted, so reload finds no session and
        // empties the table. The pool was fetched at construction because it can't be asked for by
        // then.
        connect(m_session, &QObject::destroyed, this, &ClientImportRowsModel::reload);
    }
    reload();
}

ClientImportRowsModel::Mark ClientImportRowsModel::mark(const ClientImportRow &row)
{
    switch (row.status.kind) {
    case ClientImportRow::Status::Kind::empty:
        return Mark::empty;
    case ClientImportRow::Status::Kind::duplicate:
        return Mark::duplicate;
    case ClientImportRow::Status::Kind::newClient:
        break;
    }
    // Warnings change the mark of new clients only; a duplicate with warnings still shows as a
    // duplicate.
    return row.warnings.isEmpty() ? Mark::newClient : Mark::warning;
}

QString ClientImportRowsModel::help(Mark mark)
{
    switch (mark) {
    case Mark::empty:
        return tr("No name or email: skipped");
    case Mark::duplicate:
        return tr("Already there");
    case Mark::warning:
        return tr("New client, check the notes");
    case Mark::newClient:
        break;
    }
    return tr("New client");
}

QString ClientImportRowsModel::note(const ClientImportRow &row, bool skipDuplicates)
{
    switch (row.status.kind) {
    case ClientImportRow::Status::Kind::newClient:
        // Without warnings the joined text is empty, which callers take as no note.
        return row.warnings.join(QStringLiteral(" \u00B7 "));
    case ClientImportRow::Status::Kind::duplicate: {
        const QString there = PlainText::leftToRightStart(row.status.duplicateOf)
            + tr("%1 is already there").arg(PlainText::isolated(row.status.duplicateOf));
        return skipDuplicates ? tr("Skipped: %1").arg(there) : there;
    }
    case ClientImportRow::Status::Kind::empty:
        break;
    }
    return tr("Skipped: no name or email");
}

QString ClientImportRowsModel::placeText(const ClientImportRow &row, const QLocale &locale)
{
    QStringList parts;
    if (!row.city.isEmpty())
        parts.append(PlainText::isolated(row.city));
    // A country code without a known name adds nothing, so no stray comma appears: the city alone,
    // the country alone or an empty text can result.
    if (const std::optional<QString> country = Countries::name(row.countryCode, locale))
        parts.append(*country);
    return parts.join(QStringLiteral(", "));
}

int ClientImportRowsModel::rowCount(const QModelIndex &parent) const
{
    // A table has no child rows, so a valid parent has none.
    return parent.isValid() ? 0 : int(m_rows.size());
}

int ClientImportRowsModel::columnCount(const QModelIndex &parent) const
{
    return parent.isValid() ? 0 : int(Column::columnCount_);
}

QVariant ClientImportRowsModel::data(const QModelIndex &index, int role) const
{
    // Also rejects rows beyond the current list, which makes the plain index into m_rows below
    // valid, even between release and reload when the list is empty.
    if (!checkIndex(index, CheckIndexOption::IndexIsValid | CheckIndexOption::ParentIsInvalid))
        return {};
    const ClientImportRow &row = m_rows[index.row()];
    switch (role) {
    case Qt::DisplayRole:
        switch (index.column()) {
        case Column::name: {
            const QString name = row.displayName();
            return name.isEmpty() ? tr("No name") : name;
        }
        case Column::email:
            return row.email;
        case Column::place:
            return placeText(row, m_locale);
        default:
            return {};
        }
    case Qt::AccessibleTextRole:
        // The status column has no display text, so its meaning reaches screen readers and
        // tooltips through the help text.
        if (index.column() == Column::status)
            return help(mark(row));
        if (index.column() == Column::name) {
            // The contact and the note are drawn under the name; a screen reader reads them too.
            // The name and the contact come from the file.
            QStringList parts {PlainText::isolated(data(index, Qt::DisplayRole).toString())};
            for (const QString &line :
                {PlainText::isolated(row.contactName), note(row, m_skipDuplicates)}) {
                if (!line.isEmpty())
                    parts.append(line);
            }
            return parts.join(QStringLiteral(", "));
        }
        return data(index, Qt::DisplayRole);
    case Qt::ToolTipRole:
        if (index.column() == Column::status)
            return help(mark(row));
        if (index.column() == Column::name) {
            const QString full = note(row, m_skipDuplicates);
            return full.isEmpty() ? QVariant() : QVariant(PlainText::toolTip(full));
        }
        return {};
    case Role::markRole:
        return int(mark(row));
    case Role::contactRole:
        return index.column() == Column::name ? row.contactName : QString();
    case Role::noteRole:
        return index.column() == Column::name ? note(row, m_skipDuplicates) : QString();
    case Role::isNewRole:
        // Compares the status, not the mark, because a new client with warnings has the mark
        // warning and still counts as new.
        return row.status.kind == ClientImportRow::Status::Kind::newClient;
    default:
        return {};
    }
}

QVariant ClientImportRowsModel::headerData(int section, Qt::Orientation orientation, int role) const
{
    if (orientation != Qt::Horizontal || role != Qt::DisplayRole)
        return {};
    switch (section) {
    case Column::name:
        return tr("Name");
    case Column::email:
        return tr("Email");
    case Column::place:
        return tr("Place");
    default:
        return QString();
    }
}

void ClientImportRowsModel::release()
{
    // A second release before the reload must not open another reset, since only one endResetModel
    // follows.
    if (m_released)
        return;
    beginResetModel();
    m_released = true;
    // m_rows is emptied before letGo gets the old list, so the model itself holds no share of it
    // any longer.
    ClientImportSession::letGo(m_planners, std::exchange(m_rows, {}));
}

void ClientImportRowsModel::reload()
{
    // True when release has already opened the reset. For a large file worked out on a thread, the
    // first reload closes the reset that release opened and shows no rows; when the preview is
    // done, rowsChanged comes alone and this reload opens its own.
    if (!std::exchange(m_released, false))
        beginResetModel();
    ClientImportSession::letGo(m_planners,
        std::exchange(m_rows, m_session ? m_session->rows() : QList<ClientImportRow>()));
    // Copied together with the rows, so that notes match the plan the rows came from and don't
    // need the session.
    m_skipDuplicates = m_session && m_session->skipDuplicates();
    endResetModel();
}

#include "moc_ClientImportRowsModel.cpp"
