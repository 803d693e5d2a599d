#include "ui/views/widgets/RowNames.h"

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
    if (widget.accessibleName() != name)
        widget.setAccessibleName(name);
}

} // namespace RowNames
