#include "core/reports/ClientReport.h"

#include "core/model/Saturating.h"

#include <QCoreApplication>

ClientReport::Row ClientReport::total() const
{
    Row sum;
    sum.client = QCoreApplication::translate("ClientReport", "Total");
    for (const Row &row : rows) {
        sum.documents = Saturating::add(sum.documents, row.documents);
        sum.net = Saturating::add(sum.net, row.net);
        sum.gross = Saturating::add(sum.gross, row.gross);
        sum.paid = Saturating::add(sum.paid, row.paid);
        sum.open = Saturating::add(sum.open, row.open);
    }
    return sum;
}
