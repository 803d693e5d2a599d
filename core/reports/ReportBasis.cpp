/*
 * Converts the tax report's basis to and from its raw text and gives its translated title.
 */
#include "core/reports/ReportBasis.h"

#include <QCoreApplication>

QString rawValue(ReportBasis basis)
{
    switch (basis) {
    case ReportBasis::invoiced:
        return QStringLiteral("invoiced");
    case ReportBasis::paid:
        return QStringLiteral("paid");
    }
    return {};
}

std::optional<ReportBasis> reportBasisFromRawValue(QStringView raw)
{
    // Compares with rawValue() itself, so both directions share one set of texts. The match is
    // exact: "Paid" gives nothing.
    for (ReportBasis basis : allReportBases) {
        if (raw == rawValue(basis))
            return basis;
    }
    return std::nullopt;
}

QString title(ReportBasis basis)
{
    switch (basis) {
    case ReportBasis::invoiced:
        return QCoreApplication::translate("ReportBasis", "By invoice date");
    case ReportBasis::paid:
        return QCoreApplication::translate("ReportBasis", "By payment date");
    }
    return {};
}
