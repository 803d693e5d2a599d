#pragma once

#include "ui/models/reports/FilePanels.h"

#include "core/model/Business.h"
#include "core/store/Context.h"
#include "core/values/TaxLabel.h"

#include <functional>
#include <optional>

#include <qcoro/qcorotask.h>

// Answers what the test set, after running what the test does while a panel is open.
class FakePanels final : public FilePanels
{
public:
    std::optional<QString> answer;
    std::function<void()> whileOpen;
    QString suggestedName;
    QString filter;
    int shown = 0;

    QCoro::Task<std::optional<QString>> save(QString name, QString nameFilter) override
    {
        ++shown;
        suggestedName = name;
        filter = nameFilter;
        if (whileOpen)
            whileOpen();
        co_return answer;
    }
    QCoro::Task<std::optional<QString>> open(QString, QString, QString) override
    {
        co_return answer;
    }
    QCoro::Task<std::optional<QString>> chooseFolder(QString, QString) override
    {
        co_return answer;
    }
};

// A business in EUR whose tax is called VAT.
inline Business *insertBusiness(Context *context)
{
    auto *business = context->insertNew<Business>();
    business->setCurrencyCode(QStringLiteral("EUR"));
    business->setTaxLabelRaw(qint16(TaxLabel::vat));
    return business;
}
