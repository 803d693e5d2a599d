#include "ui/models/clients/ClientImportSession.h"

#include <QCoreApplication>

#include <algorithm>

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

ClientImportSession::ClientImportSession(QString fileName, CSV csv, QList<Client *> existing,
    QString defaultCountry, QObject *parent)
    : QObject(parent)
    , m_id(QUuid::createUuid())
    , m_fileName(std::move(fileName))
    , m_plan(std::move(csv))
    , m_existing(std::move(existing))
    , m_defaultCountry(std::move(defaultCountry))
{
    for (qsizetype column = maximumColumns; column < m_plan.columnCount(); ++column) {
        if (m_plan.mapping().at(column) != ClientField::ignore)
            m_plan.set(ClientField::ignore, column);
    }
    m_rows = m_plan.preview(m_existing, m_defaultCountry);
}

qsizetype ClientImportSession::shownColumnCount() const
{
    return std::min(m_plan.columnCount(), maximumColumns);
}

int ClientImportSession::count(ClientImportRow::Status::Kind kind) const
{
    return static_cast<int>(std::count_if(m_rows.cbegin(), m_rows.cend(),
        [kind](const ClientImportRow &row) { return row.status.kind == kind; }));
}

int ClientImportSession::newCount() const
{
    return count(ClientImportRow::Status::Kind::newClient);
}

int ClientImportSession::duplicateCount() const
{
    return count(ClientImportRow::Status::Kind::duplicate);
}

int ClientImportSession::emptyCount() const
{
    return count(ClientImportRow::Status::Kind::empty);
}

int ClientImportSession::warningCount() const
{
    return static_cast<int>(std::count_if(m_rows.cbegin(), m_rows.cend(), [](const auto &row) {
        return !row.warnings.isEmpty() && row.status.kind != ClientImportRow::Status::Kind::empty;
    }));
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
    emit planChanged();
    // Let go first, as the rows model does on planChanged: the preview then writes over the
    // old rows' storage instead of taking as much fresh memory again.
    m_rows = {};
    m_rows = m_plan.preview(m_existing, m_defaultCountry);
    emit rowsChanged();
}

#include "moc_ClientImportSession.cpp"
