#include "ui/views/widgets/Icons.h"

#include <QFile>
#include <QStyle>
#include <QWidget>

namespace Icons {

QIcon themedOrBundled(const QStringList &themeNames, const QString &bundledName)
{
    for (const QString &name : themeNames) {
        if (QIcon::hasThemeIcon(name))
            return QIcon::fromTheme(name);
    }
    return bundled(bundledName);
}

QIcon warning(const QWidget &widget)
{
    return QIcon::fromTheme(QStringLiteral("dialog-warning"),
        widget.style()->standardIcon(QStyle::SP_MessageBoxWarning));
}

QIcon bundled(const QString &name)
{
    const QString path = QStringLiteral(":/icons/%1.svg").arg(name);
    return QFile::exists(path) ? QIcon(path) : QIcon();
}

} // namespace Icons
