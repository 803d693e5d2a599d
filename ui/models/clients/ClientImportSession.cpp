#include "ui/models/clients/ClientImportSession.h"

#include <QCoreApplication>
#include <QPromise>
#include <QThreadPool>

#include <algorithm>
#include <tuple>
#include <utility>

namespace {

QString delimiterName(QChar delimiter)
{
    switch (delimiter.unicode()) {
    case u';':
        return QCoreApplication::translate("ClientImportSession", "semicolons");
    case u'\t':
        return QCoreApplication::translate("ClientImportSession", "tabs");
    case u'|':
        return QCoreApplication::translate("ClientImportSession", "pipes");
    default:
        return QCoreApplication::translate("ClientImportSession", "commas");
    }
}

} // namespace

struct ClientImportSession::Planner
{
    ClientImport plan;
    QList<ClientImport::Known> existing;
    QString defaultCountry;

    // Takes over the header row, fields and duplicates choice, keeping the rows of the last
    // preview, whose storage the next one writes over.
    void follow(const ClientImport &shown)
    {
        plan.setHasHeaderRow(shown.hasHeaderRow());
        plan.setSkipDuplicates(shown.skipDuplicates());
        // Each field but ignore is in one column at most, so no column set here is
        // released again by a later one.
        for (qsizetype column = 0; column < shown.columnCount(); ++column)
            plan.set(shown.mapping().at(column), column);
    }
};

ClientImportSession::ClientImportSession(QString fileName, CSV csv,
    QList<ClientImport::Known> existing, QString defaultCountry, QObject *parent,
    QThreadPool *planners)
    : QObject(parent)
    , m_id(QUuid::createUuid())
    , m_fileName(std::move(fileName))
    , m_plan(std::move(csv))
    , m_defaultCountry(std::move(defaultCountry))
    , m_planners(planners)
{
    for (qsizetype column = maximumColumns; column < m_plan.columnCount(); ++column) {
        if (m_plan.mapping().at(column) != ClientField::ignore)
            m_plan.set(ClientField::ignore, column);
    }
    m_planner = std::make_shared<Planner>(Planner {m_plan, std::move(existing), m_defaultCountry});
    workOut();
}

const QList<ClientImport::Known> &ClientImportSession::existing() const
{
    return m_planner->existing;
}

// A preview under way finishes on its thread into the planner it shares; no one waits for it.
ClientImportSession::~ClientImportSession()
{
    letGo(m_planners, std::tuple(std::exchange(m_rows, {}), std::move(m_plan), std::move(m_planner)));
}

qsizetype ClientImportSession::shownColumnCount() const
{
    return std::min(m_plan.columnCount(), maximumColumns);
}

int ClientImportSession::newCount() const
{
    return m_counts.newClients;
}

int ClientImportSession::duplicateCount() const
{
    return m_counts.duplicates;
}

int ClientImportSession::emptyCount() const
{
    return m_counts.empty;
}

int ClientImportSession::warningCount() const
{
    return m_counts.warnings;
}

int ClientImportSession::importCount() const
{
    return newCount() + (m_plan.skipDuplicates() ? 0 : duplicateCount());
}

QString ClientImportSession::fileSummary() const
{
    const qsizetype fileRows = m_plan.csv().rows().size();
    const qsizetype dataRows = m_plan.hasHeaderRow() && fileRows > 0 ? fileRows - 1 : fileRows;
    // Plain digits: the summary counts rows, it doesn't format an amount.
    const QString rows = dataRows == 1
        ? QCoreApplication::translate("ClientImportSession", "1 row")
        : QCoreApplication::translate("ClientImportSession", "%1 rows").arg(QString::number(dataRows));
    return QStringList {rows, delimiterName(m_plan.csv().delimiter()),
        rawValue(m_plan.csv().encoding())}
        .join(QStringLiteral(" \u00B7 "));
}

void ClientImportSession::setHasHeaderRow(bool hasHeaderRow)
{
    if (m_plan.hasHeaderRow() == hasHeaderRow)
        return;
    m_plan.setHasHeaderRow(hasHeaderRow);
    planDidChange();
}

void ClientImportSession::setSkipDuplicates(bool skipDuplicates)
{
    if (m_plan.skipDuplicates() == skipDuplicates)
        return;
    m_plan.setSkipDuplicates(skipDuplicates);
    planDidChange();
}

void ClientImportSession::setField(ClientField field, qsizetype column)
{
    if (column >= shownColumnCount())
        return;
    const QList<ClientField> before = m_plan.mapping();
    m_plan.set(field, column);
    if (m_plan.mapping() != before)
        planDidChange();
}

void ClientImportSession::planDidChange()
{
    ++m_version;
    emit planChanged();
    workOut();
}

void ClientImportSession::workOut()
{
    // Let go first, as the rows model does on planChanged: the preview then writes over the
    // old rows' storage instead of taking as much fresh memory again.
    m_rows = {};
    m_counts = {};
    const qsizetype dataRows = m_plan.csv().rows().size() - (m_plan.hasHeaderRow() ? 1 : 0);
    if (!m_working && (!m_planners || dataRows <= planInPlace)) {
        m_planner->follow(m_plan);
        setRows(m_planner->plan.previewKnown(m_planner->existing, m_planner->defaultCountry));
        setPlanning(false);
        emit rowsChanged();
        return;
    }
    setPlanning(true);
    emit rowsChanged();
    // One preview at a time: a change meanwhile is worked out once the one under way ends.
    if (!m_working)
        startWorking();
}

void ClientImportSession::startWorking()
{
    m_planner->follow(m_plan);
    const quint64 version = m_version;
    auto promise = std::make_shared<QPromise<QList<ClientImportRow>>>();
    m_working = new QFutureWatcher<QList<ClientImportRow>>(this);
    connect(m_working, &QFutureWatcherBase::finished, this, [this, version] {
        QFuture<QList<ClientImportRow>> future = m_working->future();
        m_working->deleteLater();
        m_working = nullptr;
        if (future.resultCount() == 0)
            return;
        // Dropping rows of an earlier plan only gives back the planner's share.
        QList<ClientImportRow> rows = future.takeResult();
        if (version != m_version) {
            rows = {};
            startWorking();
            return;
        }
        setRows(std::move(rows));
        setPlanning(false);
        emit rowsChanged();
    });
    m_working->setFuture(promise->future());
    promise->start();
    m_planners->start([promise, planner = m_planner] {
        promise->addResult(planner->plan.previewKnown(planner->existing, planner->defaultCountry));
        promise->finish();
    });
}

void ClientImportSession::setRows(QList<ClientImportRow> rows)
{
    m_rows = std::move(rows);
    m_counts = {};
    for (const ClientImportRow &row : std::as_const(m_rows)) {
        switch (row.status.kind) {
        case ClientImportRow::Status::Kind::newClient:
            ++m_counts.newClients;
            break;
        case ClientImportRow::Status::Kind::duplicate:
            ++m_counts.duplicates;
            break;
        case ClientImportRow::Status::Kind::empty:
            continue;
        }
        // Rows with a warning that will be looked at: new and duplicate rows.
        if (!row.warnings.isEmpty())
            ++m_counts.warnings;
    }
    m_counts.empty = int(m_rows.size()) - m_counts.newClients - m_counts.duplicates;
}

void ClientImportSession::setPlanning(bool planning)
{
    if (m_planning == planning)
        return;
    m_planning = planning;
    emit planningChanged();
}

#include "moc_ClientImportSession.cpp"
