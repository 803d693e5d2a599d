/*
 * Sets up tables with the lists' shared look and draws the pieces of their cells. setUpTable()
 * gives a table its selection, scrolling and row rules, and a header style that moves the labels
 * in to the cells' inset. While painting, a derived delegate draws paintBackground() first, takes
 * its colours from isSelected() and secondaryColor(), and puts the text on top with drawLine().
 * The delegate's functions keep nothing between calls: what they draw comes from the style option,
 * the index and their arguments.
 */
#include "ui/views/documents/ListCells.h"

#include "ui/views/widgets/Appearance.h"

#include <QApplication>
#include <QHeaderView>
#include <QPainter>
#include <QProxyStyle>
#include <QStyleFactory>
#include <QTableView>

namespace {

// The application's style, but header labels start and end where the cells' text does, so
// that a column's title stands over its values rather than a few pixels before them.
class ListHeaderStyle final : public QProxyStyle
{
public:
    // A style of the application's kind of its own, which the proxy owns; a proxy without one
    // would draw in the desktop's default style instead.
    ListHeaderStyle()
        : QProxyStyle(QStyleFactory::create(QApplication::style()->name()))
    { }

    // The option is const, so a copy of it is narrowed by the same amount on both sides; left- and
    // right-aligned titles both move inwards.
    void drawControl(ControlElement element, const QStyleOption *option, QPainter *painter,
        const QWidget *widget) const override
    {
        if (element != CE_HeaderLabel) {
            QProxyStyle::drawControl(element, option, painter, widget);
            return;
        }
        // The style insets the label by its own header margin already, so just the difference is
        // added: a margin of 4 gives a shift of 6 - 4 = 2 pixels a side, and one of 6 or more
        // gives none.
        const int shift
            = ListCellDelegate::cellInset - pixelMetric(PM_HeaderMargin, option, widget);
        const auto *header = qstyleoption_cast<const QStyleOptionHeader *>(option);
        if (!header || shift <= 0) {
            QProxyStyle::drawControl(element, option, painter, widget);
            return;
        }
        // Keeps the newer option's elide mode where the label gets one.
        if (const auto *newer = qstyleoption_cast<const QStyleOptionHeaderV2 *>(option)) {
            QStyleOptionHeaderV2 label = *newer;
            label.rect.adjust(shift, 0, -shift, 0);
            QProxyStyle::drawControl(element, &label, painter, widget);
            return;
        }
        QStyleOptionHeader label = *header;
        label.rect.adjust(shift, 0, -shift, 0);
        QProxyStyle::drawControl(element, &label, painter, widget);
    }
};

} // namespace

void ListCellDelegate::setUpTable(QTableView *table, int rowHeight)
{
    table->setSelectionBehavior(QAbstractItemView::SelectRows);
    table->setSelectionMode(QAbstractItemView::ExtendedSelection);
    table->setSortingEnabled(false);
    table->setShowGrid(false);
    table->setAlternatingRowColors(true);
    table->setWordWrap(false);
    table->setFrameShape(QFrame::NoFrame);
    table->setVerticalScrollMode(QAbstractItemView::ScrollPerPixel);
    table->setHorizontalScrollMode(QAbstractItemView::ScrollPerPixel);
    table->verticalHeader()->hide();
    table->verticalHeader()->setSectionResizeMode(QHeaderView::Fixed);
    table->verticalHeader()->setDefaultSectionSize(rowHeight);
    table->horizontalHeader()->setHighlightSections(false);
    table->horizontalHeader()->setStretchLastSection(false);
    auto *headerStyle = new ListHeaderStyle;
    // setStyle() doesn't take ownership, so the header is made the style's parent and deletes it.
    headerStyle->setParent(table->horizontalHeader());
    table->horizontalHeader()->setStyle(headerStyle);
}

void ListCellDelegate::paintBackground(
    QPainter *painter, const QStyleOptionViewItem &option, const QModelIndex &index) const
{
    // initStyleOption() fills in the index's text along with its background, so the text is
    // cleared after it, not before; otherwise the style would draw it under the delegate's own
    // lines.
    QStyleOptionViewItem background = option;
    initStyleOption(&background, index);
    background.text.clear();
    const QWidget *widget = option.widget;
    QStyle *style = widget ? widget->style() : QApplication::style();
    style->drawControl(QStyle::CE_ItemViewItem, &background, painter, widget);
}

bool ListCellDelegate::isSelected(const QStyleOptionViewItem &option)
{
    return option.state.testFlag(QStyle::State_Selected);
}

QColor ListCellDelegate::secondaryColor(const QStyleOptionViewItem &option)
{
    return isSelected(option) ? option.palette.color(QPalette::HighlightedText)
                              : Appearance::secondaryTextColor(option.palette);
}

void ListCellDelegate::drawLine(QPainter *painter, const QRect &rect, Qt::Alignment horizontal,
    const QString &text, const QFont &font, const QColor &color)
{
    // The painter keeps this font and pen afterwards, so callers save and restore it. The text is
    // measured in the font it is painted in, or it would be cut at the wrong width.
    painter->setFont(font);
    painter->setPen(color);
    painter->drawText(rect, int(horizontal | Qt::AlignVCenter),
        QFontMetrics(font).elidedText(text, Qt::ElideRight, rect.width()));
}
