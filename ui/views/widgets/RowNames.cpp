#include "ui/views/widgets/RowNames.h"

#include "ui/views/widgets/ComboBoxLabels.h"

#include <QComboBox>
#include <QCoreApplication>
#include <QWidget>

namespace RowNames {

QString row(const QString &text, const QString &place)
{
    const QString trimmed = text.trimmed();
    return trimmed.isEmpty() ? place : trimmed;
}

QString of(const QString &control, const QString &row)
{
    return QCoreApplication::translate("RowNames", "%1, %2").arg(control, row);
}

void setName(QWidget &widget, const QString &name)
{
    if (widget.accessibleName() == name)
        return;
    widget.setAccessibleName(name);
    // A shown combo box is read out by its hidden label, which follows only at its next show.
    if (auto *box = qobject_cast<QComboBox *>(&widget))
        ComboBoxLabels::label(box);
}

} // namespace RowNames
