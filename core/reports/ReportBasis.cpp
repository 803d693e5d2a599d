#include "core/reports/ReportBasis.h"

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
    for (ReportBasis basis : {ReportBasis::invoiced, ReportBasis::paid}) {
        if (raw == rawValue(basis))
            return basis;
    }
    return std::nullopt;
}
