/*
 * Draws each cell through the style, with two additions. initStyleOption() dims a cell the model
 * marks secondary, and paint() takes over the name column when the item has details: it lets the
 * style draw the cell without text, then writes the name and the caption itself. rowHeight() and
 * paint() add up the same line heights and gap, so a change to the layout has to be made in both.
 */
#include "ui/views/catalog/CatalogCellDelegate.h"

#include "ui/views/widgets/Appearance.h"

#include "ui/models/catalog/CatalogTableModel.h"

#include <QApplication>
#include <QPainter>
#include <QStyle>

namespace {

constexpr int verticalPadding = 6;
constexpr int lineGap = 1;

// Follows the selection, since text on a highlight needs the palette's other colour. setAlphaF()
// replaces the alpha, so dimming twice gives no fainter a colour.
QColor secondaryColor(const QStyleOptionViewItem &option)
{
    const bool selected = option.state & QStyle::State_Selected;
    QColor color = option.palette.color(selected ? QPalette::HighlightedText : QPalette::Text);
    color.setAlphaF(0.62f);
    return color;
}

} // namespace

// With a font 16 pixels high and a caption of 13, a row is 16 + 1 + 13 + 2 * 6 = 42 pixels.
int CatalogCellDelegate::rowHeight(const QFont &font)
{
    const QFont caption = Appearance::calloutFont(font);
    return QFontMetrics(font).height() + lineGap + QFontMetrics(caption).height()
        + 2 * verticalPadding;
}

void CatalogCellDelegate::initStyleOption(
    QStyleOptionViewItem *option, const QModelIndex &index) const
{
    QStyledItemDelegate::initStyleOption(option, index);
    if (index.data(CatalogTableModel::secondaryRole).toBool()) {
        const QColor color = secondaryColor(*option);
        // Both roles get the colour, because the style picks one or the other by the selection.
        option->palette.setColor(QPalette::Text, color);
        option->palette.setColor(QPalette::HighlightedText, color);
    }
}

void CatalogCellDelegate::paint(
    QPainter *painter, const QStyleOptionViewItem &option, const QModelIndex &index) const
{
    const QString details = index.data(CatalogTableModel::detailsRole).toString();
    if (index.column() != CatalogTableModel::name || details.isEmpty()) {
        QStyledItemDelegate::paint(painter, option, index);
        return;
    }

    // The background and selection as the style draws them, then the two lines.
    QStyleOptionViewItem opt = option;
    initStyleOption(&opt, index);
    // The name is kept and then cleared from the option, so the style draws everything but the
    // text.
    const QString name = opt.text;
    opt.text.clear();
    const QWidget *widget = option.widget;
    QStyle *style = widget ? widget->style() : QApplication::style();
    style->drawControl(QStyle::CE_ItemViewItem, &opt, painter, widget);

    // The same inset as the style gives the text of single-line cells.
    const int margin = style->pixelMetric(QStyle::PM_FocusFrameHMargin, nullptr, widget) + 1;
    const QRect text = style->subElementRect(QStyle::SE_ItemViewItemText, &opt, widget)
                           .adjusted(margin, 0, -margin, 0);
    const QFont caption = Appearance::calloutFont(opt.font);
    const QFontMetrics nameMetrics(opt.font);
    const QFontMetrics captionMetrics(caption);
    const int block = nameMetrics.height() + lineGap + captionMetrics.height();
    // Centres the two lines: a block of 30 in a text area of 40 starts 5 pixels down.
    const int top = text.top() + (text.height() - block) / 2;
    const bool selected = opt.state & QStyle::State_Selected;

    painter->save();
    painter->setFont(opt.font);
    painter->setPen(opt.palette.color(selected ? QPalette::HighlightedText : QPalette::Text));
    painter->drawText(QRect(text.left(), top, text.width(), nameMetrics.height()),
        Qt::AlignLeading | Qt::AlignVCenter,
        nameMetrics.elidedText(name, Qt::ElideRight, text.width()));
    painter->setFont(caption);
    painter->setPen(secondaryColor(opt));
    // One line only: line breaks in the details read as spaces.
    const QString line = QString(details).replace(u'\n', u' ');
    painter->drawText(QRect(text.left(), top + nameMetrics.height() + lineGap, text.width(),
                          captionMetrics.height()),
        Qt::AlignLeading | Qt::AlignVCenter,
        captionMetrics.elidedText(line, Qt::ElideRight, text.width()));
    painter->restore();
}

QSize CatalogCellDelegate::sizeHint(
    const QStyleOptionViewItem &option, const QModelIndex &index) const
{
    QSize size = QStyledItemDelegate::sizeHint(option, index);
    // Never below two lines, but a taller hint from the style wins.
    size.setHeight(std::max(size.height(), rowHeight(option.font)));
    return size;
}

#include "moc_CatalogCellDelegate.cpp"
