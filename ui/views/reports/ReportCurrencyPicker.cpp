/*
 * Keeps a combo box and the reports model in step: a user's pick goes to the model, and refresh()
 * takes the list and the selection back from it.
 */
#include "ui/views/reports/ReportCurrencyPicker.h"

#include "ui/models/reports/ReportsModel.h"

#include <QSignalBlocker>

ReportCurrencyPicker::ReportCurrencyPicker(ReportsModel *model, QWidget *parent)
    : QComboBox(parent)
    , m_model(model)
{
    setObjectName(QStringLiteral("currencyPicker"));
    setAccessibleName(tr("Currency"));
    setSizeAdjustPolicy(QComboBox::AdjustToContents);
    setSizePolicy(QSizePolicy::Fixed, QSizePolicy::Fixed);
    // activated fires for a user's pick only, so the setCurrentIndex() in refresh() never calls
    // back into the model.
    connect(this, &QComboBox::activated, this, [this](int index) {
        if (m_model && index >= 0)
            m_model->setCurrency(itemText(index));
    });
}

void ReportCurrencyPicker::refresh()
{
    if (!m_model)
        return;
    const QStringList codes = m_model->currencies();
    const QSignalBlocker blocker(this);
    QStringList shown;
    for (int index = 0; index < count(); ++index)
        shown.append(itemText(index));
    if (shown != codes) {
        clear();
        addItems(codes);
    }
    // A code missing from the list gives -1, which leaves nothing selected.
    const int selected = findText(m_model->currencyCode(), Qt::MatchExactly | Qt::MatchCaseSensitive);
    if (selected != currentIndex())
        setCurrentIndex(selected);
    setVisible(codes.size() >= 2);
}

#include "moc_ReportCurrencyPicker.cpp"
