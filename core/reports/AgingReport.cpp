#include "core/reports/AgingReport.h"

#include "core/model/Saturating.h"

#include <QCoreApplication>

AgingReport::Amounts AgingReport::totals() const
{
    Amounts sums {};
    for (const Row &row : rows) {
        for (size_t bucket = 0; bucket < sums.size(); ++bucket)
            sums[bucket] = Saturating::add(sums[bucket], row.amounts[bucket]);
    }
    return sums;
}

QString title(AgingReport::Bucket bucket)
{
    switch (bucket) {
    case AgingReport::Bucket::current:
        return QCoreApplication::translate("AgingReport", "Not due yet");
    case AgingReport::Bucket::days30:
        return QCoreApplication::translate("AgingReport", "1\u201330 days");
    case AgingReport::Bucket::days60:
        return QCoreApplication::translate("AgingReport", "31\u201360 days");
    case AgingReport::Bucket::days90:
        return QCoreApplication::translate("AgingReport", "61\u201390 days");
    case AgingReport::Bucket::older:
        return QCoreApplication::translate("AgingReport", "Over 90 days");
    }
    return {};
}
