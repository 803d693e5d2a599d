#include "ui/views/widgets/Icons.h"

#include <QFile>
#include <QStyle>
#include <QWidget>

namespace Icons {

namespace {

struct SymbolNames
{
    QStringList theme; // freedesktop names, best first
    QString bundled;
};

SymbolNames namesOf(Symbol symbol)
{
    const auto names = [](std::initializer_list<const char *> theme, const char *bundled) {
        SymbolNames result;
        for (const char *name : theme)
            result.theme.append(QString::fromLatin1(name));
        result.bundled = QString::fromLatin1(bundled);
        return result;
    };
    switch (symbol) {
    case Symbol::plus:
        return names({"list-add"}, "plus");
    case Symbol::minusCircle:
        return names({"list-remove"}, "minus-circle");
    case Symbol::catalog:
        return names({"package-x-generic"}, "shippingbox");
    case Symbol::timer:
        return names({"chronometer", "appointment-soon"}, "timer");
    case Symbol::tag:
        return names({"tag"}, "tag");
    case Symbol::fee:
        return names({}, "shippingbox-return");
    case Symbol::dragHandle:
        return names({"drag-handle-symbolic"}, "drag-handle");
    case Symbol::more:
        return names({"view-more", "view-more-symbolic"}, "ellipsis-circle");
    case Symbol::back:
        return names({"go-previous"}, "chevron-left");
    case Symbol::upDown:
        return names({}, "chevron-up-down");
    case Symbol::envelope:
        return names({"mail-send", "mail-message-new"}, "envelope");
    case Symbol::preview:
        return names({"document-print-preview"}, "doc-richtext");
    case Symbol::newDocument:
        return names({"document-new"}, "doc-plus");
    case Symbol::info:
        return names({"dialog-information"}, "info-circle");
    case Symbol::play:
        return names({"media-playback-start"}, "play");
    case Symbol::pause:
        return names({"media-playback-pause"}, "pause");
    case Symbol::filter:
        return names({"view-filter"}, "filter-circle");
    case Symbol::sparkles:
        return names({}, "sparkles");
    case Symbol::importFile:
        return names({"document-import"}, "tray-arrow-down");
    case Symbol::inspector:
        return names({"sidebar-show-right", "view-right-pane"}, "sidebar-right");
    }
    return {};
}

} // namespace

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

QIcon symbol(Symbol symbol)
{
    const SymbolNames names = namesOf(symbol);
    return themedOrBundled(names.theme, names.bundled);
}

QString bundledName(Symbol symbol)
{
    return namesOf(symbol).bundled;
}

} // namespace Icons
