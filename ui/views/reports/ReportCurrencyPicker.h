#pragma once

#include <QComboBox>
#include <QPointer>

class ReportsModel;

// The reports' currency choice, shared by the Overview and Reports screens: the model's
// currencies as bare codes, showing the chosen one (the business's by default). Hidden while
// there is only one currency.
class ReportCurrencyPicker : public QComboBox
{
    Q_OBJECT

public:
    explicit ReportCurrencyPicker(ReportsModel *model, QWidget *parent = nullptr);

    // Reads the currencies again; items change only when the list did.
    void refresh();

private:
    const QPointer<ReportsModel> m_model;
};
