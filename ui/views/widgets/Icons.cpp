/*
 * Turns a symbol of the app's own vocabulary into a QIcon. namesOf() maps each symbol to its theme
 * names and one bundled drawing; symbol() hands both to themedOrBundled(), which tries the theme
 * first and then the SVG among the app's resources. tinted() is a separate step that callers apply
 * to an icon they already have: it wraps the icon in an engine that recolours the pixels each time
 * they are asked for. Nothing is cached here, so a lookup follows the theme in force at the time
 * of the call.
 */
#include "ui/views/widgets/Icons.h"

#include <QFile>
#include <QIconEngine>
#include <QPainter>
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
        // With no theme names the lookup goes straight to the bundled drawing, whatever the
        // desktop's theme holds.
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
    case Symbol::stop:
        return names({"media-playback-stop"}, "stop");
    case Symbol::filter:
        return names({"view-filter"}, "filter-circle");
    case Symbol::sparkles:
        return names({}, "sparkles");
    case Symbol::importFile:
        return names({"document-import"}, "tray-arrow-down");
    case Symbol::inspector:
        return names({"sidebar-show-right", "view-right-pane"}, "sidebar-right");
    }
    // Each symbol has its case above, so only a value outside the enumeration gets here.
    return {};
}

// Multiplies the tint's own alpha: an opaque colour is drawn at 0.4, one with alpha 0.5 at 0.2.
constexpr qreal kTintedDisabledOpacity = 0.4;

// Paints the base icon's pixels in one colour, at whatever size and scale is asked for.
class TintedIconEngine final : public QIconEngine
{
public:
    TintedIconEngine(const QIcon &base, const QColor &color)
        : m_base(base)
        , m_color(color)
    { }

    void paint(QPainter *painter, const QRect &rect, QIcon::Mode mode, QIcon::State state) override
    {
        // The pixmap is made for the pixels of the device: at a ratio of 2, a 16 by 16 rect asks
        // for 32 by 32 pixels and stays sharp. A painter without a device counts as 1.
        const qreal scale = painter->device() ? painter->device()->devicePixelRatioF() : 1.0;
        painter->drawPixmap(rect, scaledPixmap(rect.size(), mode, state, scale));
    }

    QPixmap pixmap(const QSize &size, QIcon::Mode mode, QIcon::State state) override
    {
        return scaledPixmap(size, mode, state, 1.0);
    }

    QPixmap scaledPixmap(
        const QSize &size, QIcon::Mode mode, QIcon::State state, qreal scale) override
    {
        // The base is asked for its normal look: the colour replaces what a mode would change.
        QPixmap pixmap = m_base.pixmap(size, scale, QIcon::Normal, state);
        // A painter cannot begin on a null pixmap, so a base with nothing to draw stays null.
        if (pixmap.isNull())
            return pixmap;
        QColor color = m_color;
        if (mode == QIcon::Disabled)
            color.setAlphaF(color.alphaF() * kTintedDisabledOpacity);
        QPainter painter(&pixmap);
        // SourceIn keeps the fill colour only as far as the pixel below is opaque: a clear pixel
        // stays clear, and a half-covered edge gets half the colour's alpha.
        painter.setCompositionMode(QPainter::CompositionMode_SourceIn);
        painter.fillRect(QRect(QPoint(0, 0), pixmap.size()), color);
        return pixmap;
    }

    QSize actualSize(const QSize &size, QIcon::Mode mode, QIcon::State state) override
    {
        return m_base.actualSize(size, mode, state);
    }

    // QIcon asks for a clone when a shared icon is about to change; the caller owns the new
    // engine.
    QIconEngine *clone() const override { return new TintedIconEngine(m_base, m_color); }

    QString key() const override { return QStringLiteral("QuillmoorTinted"); }

private:
    const QIcon m_base;
    const QColor m_color;
};

} // namespace

QIcon themedOrBundled(const QStringList &themeNames, const QString &bundledName)
{
    for (const QString &name : themeNames) {
        // Asked for each name, so that a missing one passes on to the next: the timer tries
        // "chronometer", then "appointment-soon", then the bundled "timer".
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
    // Checked first, so that an unknown name gives a null icon, which callers can test for and
    // tinted() hands back as it is.
    return QFile::exists(path) ? QIcon(path) : QIcon();
}

QIcon tinted(const QIcon &icon, const QColor &color)
{
    if (icon.isNull())
        return icon;
    // The QIcon takes ownership of the engine.
    return QIcon(new TintedIconEngine(icon, color));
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
