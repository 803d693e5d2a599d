/*
 * Shows Quick Open as a card over a dimmed page: a search field, the results or a message, and key
 * hints. Typing and the arrow keys go to the QuickOpen object, and its signals and the results
 * model lead back to showResults() and showSelection(). The focus stays in the field, where an
 * event filter serves the list's keys. m_opener remembers who had the focus before the panel
 * opened; activate() and hideEvent() give it back. The panel, not the card, paints the shadow, so
 * placeCard() also repaints the card's surroundings.
 */
#include "ui/views/search/QuickOpenPanel.h"

#include "core/search/SearchItem.h"
#include "core/values/PlainText.h"
#include "ui/models/search/QuickOpen.h"
#include "ui/models/search/QuickOpenResultsModel.h"
#include "ui/views/search/QuickOpenSymbols.h"
#include "ui/views/widgets/Appearance.h"
#include "ui/views/widgets/Icons.h"
#include "ui/views/widgets/QuietFocus.h"

#include <QAccessible>
#include <QAccessibleWidget>
#include <QApplication>

#include <QFrame>
#include <QHash>
#include <QHBoxLayout>
#include <QKeyEvent>
#include <QLabel>
#include <QLineEdit>
#include <QListView>
#include <QPainter>
#include <QPainterPath>
#include <QScrollBar>
#include <QStyledItemDelegate>
#include <QVBoxLayout>
#include <qdrawutil.h>

namespace {

constexpr int iconBox = 20;

// Between body text and a window title: the search field and its symbol.
QFont searchFont(const QFont &base)
{
    QFont font = base;
    font.setPointSizeF(base.pointSizeF() * 1.25);
    return font;
}

QFont headerFont(const QFont &base)
{
    QFont font = Appearance::captionFont(base);
    font.setWeight(QFont::DemiBold);
    return font;
}

// The card under the palette's content: rounded, on the window colour, with a faint border.
class Card final : public QWidget
{
public:
    using QWidget::QWidget;

protected:
    void paintEvent(QPaintEvent *) override
    {
        QPainter painter(this);
        painter.setRenderHint(QPainter::Antialiasing);
        QColor border = palette().color(QPalette::WindowText);
        border.setAlphaF(0.10);
        QPainterPath shape;
        // Half a pixel in from the edge, so the 1-pixel border, which is centred on the path, lies
        // wholly inside the widget. The radius has to match cardRadius, from which the shadow is
        // drawn.
        shape.addRoundedRect(QRectF(rect()).adjusted(0.5, 0.5, -0.5, -0.5), 12, 12);
        painter.fillPath(shape, palette().color(QPalette::Window));
        painter.setPen(QPen(border, 1));
        painter.drawPath(shape);
    }
};

// Group headers and result rows: the icon in its box, the title and, when there is one, the
// subtitle; the highlighted row on the highlight colour in white.
class RowDelegate final : public QStyledItemDelegate
{
public:
    using QStyledItemDelegate::QStyledItemDelegate;

    // Has to reserve what paint() uses, so the same fonts and gaps appear in both. With a title
    // line of 16 and a caption line of 13, a row with a subtitle is 6 + 30 + 6 = 42 high; without
    // one the 20-pixel icon box is the taller part, giving 32.
    QSize sizeHint(const QStyleOptionViewItem &option, const QModelIndex &index) const override
    {
        const int width = option.rect.width();
        if (index.data(QuickOpenResultsModel::IsHeaderRole).toBool()) {
            const int above = index.data(QuickOpenResultsModel::IsFirstHeaderRole).toBool() ? 8 : 12;
            return {width, above + QFontMetrics(headerFont(option.font)).height() + 4};
        }
        int text = option.fontMetrics.height();
        if (!index.data(QuickOpenResultsModel::SubtitleRole).toString().isEmpty())
            text += 1 + QFontMetrics(Appearance::captionFont(option.font)).height();
        return {width, 6 + std::max(text, iconBox) + 6};
    }

    void paint(QPainter *painter, const QStyleOptionViewItem &option,
        const QModelIndex &index) const override
    {
        // The hint, font and pen set here must not leak into the next row, so both ways out
        // restore the painter.
        painter->save();
        painter->setRenderHint(QPainter::Antialiasing);
        const QPalette &palette = option.palette;
        const QColor secondary = Appearance::secondaryTextColor(palette);
        const QString title = index.data(Qt::DisplayRole).toString();

        if (index.data(QuickOpenResultsModel::IsHeaderRole).toBool()) {
            const int above = index.data(QuickOpenResultsModel::IsFirstHeaderRole).toBool() ? 8 : 12;
            const QFont font = headerFont(option.font);
            const QFontMetrics metrics(font);
            painter->setFont(font);
            painter->setPen(secondary);
            const QRect text = option.rect.adjusted(16, above, -16, -4);
            painter->drawText(text, Qt::AlignLeft | Qt::AlignTop,
                metrics.elidedText(title, Qt::ElideRight, text.width()));
            painter->restore();
            return;
        }

        const bool selected = option.state.testFlag(QStyle::State_Selected);
        const QRect background = option.rect.adjusted(6, 0, -6, 0);
        if (selected) {
            QPainterPath shape;
            shape.addRoundedRect(QRectF(background), 6, 6);
            painter->fillPath(shape, palette.color(QPalette::Highlight));
        }
        const QRect content = background.adjusted(12, 6, -12, -6);
        // QRect::center() rounds towards the top: a content area from 0 to 19 has its centre at 9,
        // and 9 - 10 + 1 gives 0, the exact top. The + 1 in the pixmap and text positions below
        // does the same.
        const QRect iconRect(content.left(), content.center().y() - iconBox / 2 + 1, iconBox, iconBox);
        // The reference points into the cache, and a later insertion may move the entries, so
        // `icon` has to be used before symbolPixmap() is called again.
        const QPixmap &icon = symbolPixmap(
            index.data(QuickOpenResultsModel::SystemImageRole).toString(),
            selected ? QColor(Qt::white) : secondary, painter->device()->devicePixelRatioF());
        if (!icon.isNull()) {
            const int side = 16;
            painter->drawPixmap(QRect(iconRect.center().x() - side / 2 + 1,
                                    iconRect.center().y() - side / 2 + 1, side, side),
                icon);
        }

        const QRect textRect = content.adjusted(iconBox + 10, 0, 0, 0);
        const QString subtitle = index.data(QuickOpenResultsModel::SubtitleRole).toString();
        const QFontMetrics titleMetrics(option.font);
        const QFont caption = Appearance::captionFont(option.font);
        const QFontMetrics captionMetrics(caption);
        const int textHeight = titleMetrics.height()
            + (subtitle.isEmpty() ? 0 : 1 + captionMetrics.height());
        int y = textRect.center().y() - textHeight / 2 + 1;
        painter->setFont(option.font);
        painter->setPen(selected ? QColor(Qt::white) : palette.color(QPalette::Text));
        painter->drawText(QRect(textRect.left(), y, textRect.width(), titleMetrics.height()),
            Qt::AlignLeft | Qt::AlignVCenter,
            titleMetrics.elidedText(title, Qt::ElideRight, textRect.width()));
        if (!subtitle.isEmpty()) {
            y += titleMetrics.height() + 1;
            QColor subtitleColor = Qt::white;
            subtitleColor.setAlphaF(0.85);
            painter->setFont(caption);
            painter->setPen(selected ? subtitleColor : secondary);
            painter->drawText(QRect(textRect.left(), y, textRect.width(), captionMetrics.height()),
                Qt::AlignLeft | Qt::AlignVCenter,
                captionMetrics.elidedText(subtitle, Qt::ElideRight, textRect.width()));
        }
        painter->restore();
    }

private:
    // Loading and tinting a symbol takes longer than painting a whole row: each symbol is
    // made once per colour.
    const QPixmap &symbolPixmap(const QString &systemImage, const QColor &color, qreal ratio) const
    {
        // The colour and the pixel ratio belong to the key, since the same symbol is needed white
        // on the highlight and dimmed elsewhere, and anew on a screen of another density: a key
        // ending in `/#ffffffff@2` is white at ratio 2.
        const QString key = systemImage + QLatin1Char('/') + color.name(QColor::HexArgb)
            + QLatin1Char('@') + QString::number(ratio);
        auto found = m_symbols.find(key);
        if (found == m_symbols.end()) {
            const QIcon icon = quickOpenSymbol(systemImage);
            // A name without an icon is stored as a null pixmap, so it isn't looked up again at
            // each repaint.
            found = m_symbols.insert(key,
                icon.isNull() ? QPixmap() : Icons::tinted(icon, color).pixmap(QSize(16, 16), ratio));
        }
        return *found;
    }

    mutable QHash<QString, QPixmap> m_symbols;
};

// The card's shadow: rings of faint rounded rectangles growing outwards stand in for a blur.
// It is drawn once, around a card just larger than its corners, and stretched along the card's
// edges when painted, so that a repaint inside the card never re-renders it and a card of any
// size costs only this small image.
constexpr int shadowReach = 14;
constexpr int shadowDrop = 10;
constexpr int cardRadius = 12;
// How far from the shadow's outer edge its corners curve: every ring ends its curve there.
constexpr int shadowCorner = 2 * shadowReach + cardRadius;

QPixmap cardShadow(qreal ratio)
{
    // With a reach of 14 and a radius of 12 a corner is 40, so the picture is 81 on a side: two
    // corners and one pixel between them, the part that is stretched. The card within it measures
    // 81 - 28 = 53.
    const int side = 2 * shadowCorner + 1;
    const QSize card(side - 2 * shadowReach, side - 2 * shadowReach);
    // The pixmap has side × ratio device pixels, 162 at ratio 2; with the ratio set before the
    // painter starts, the drawing below stays in logical units.
    QPixmap shadow(QSize(side, side) * ratio);
    shadow.setDevicePixelRatio(ratio);
    shadow.fill(Qt::transparent);
    QPainter painter(&shadow);
    painter.setRenderHint(QPainter::Antialiasing);
    painter.setPen(Qt::NoPen);
    const QRectF inner(shadowReach, shadowReach, card.width(), card.height());
    // From the outermost ring inwards, each laid over the ones before, so the darkness adds up
    // towards the card. The integer alpha grows from 0 at ring 14 (raised to 1, or it would draw
    // nothing) through 1024 / 210 = 4 at ring 7 to 1792 / 210 = 8 at ring 1.
    for (int ring = shadowReach; ring > 0; --ring) {
        const int alpha = 64 * (shadowReach - ring + 1) * 2 / (shadowReach * (shadowReach + 1));
        painter.setBrush(QColor(0, 0, 0, std::max(alpha, 1)));
        painter.drawRoundedRect(
            inner.adjusted(-ring, -ring, ring, ring), cardRadius + ring, cardRadius + ring);
    }
    return shadow;
}

QFrame *divider(QWidget *parent)
{
    auto *line = new QFrame(parent);
    line->setFrameShape(QFrame::HLine);
    line->setFrameShadow(QFrame::Plain);
    line->setFixedHeight(1);
    // A plain frame line is drawn in the WindowText colour, so fading that colour in the line's
    // own palette fades the line and nothing else.
    QPalette palette = line->palette();
    QColor color = palette.color(QPalette::WindowText);
    color.setAlphaF(0.12);
    palette.setColor(QPalette::WindowText, color);
    line->setPalette(palette);
    return line;
}

// A reader announces the palette as a dialog named "Quick Open" when the focus enters it; as a
// plain widget it would pass unheard.
QAccessibleInterface *panelAccessible(const QString &key, QObject *object)
{
    // Returning null leaves other objects to the remaining factories and Qt's defaults.
    if (key == QLatin1String("QuickOpenPanel") && object && object->isWidgetType())
        return new QAccessibleWidget(static_cast<QWidget *>(object), QAccessible::Dialog);
    return nullptr;
}

// Tells whether the focus can go back to a widget: it has to be in this window, shown, enabled and
// willing to take focus. Null counts as no, which covers a panel without an opener.
bool usable(const QWidget *widget, const QWidget *window)
{
    return widget && widget->window() == window && widget->isVisible() && widget->isEnabled()
        && widget->focusPolicy() != Qt::NoFocus;
}

} // namespace

QuickOpenPanel::QuickOpenPanel(QuickOpen *quickOpen, QWidget *parent)
    : QWidget(parent)
    , m_quickOpen(quickOpen)
    , m_results(new QuickOpenResultsModel(quickOpen, this))
    , m_card(new Card(this))
    , m_field(new QLineEdit(m_card))
    , m_list(new QListView(m_card))
    , m_empty(new QLabel(m_card))
    , m_chosen(m_list, m_field, m_empty)
{
    // The factory is global to the process, so the static installs it once however many panels are
    // made.
    static const bool announced = [] {
        QAccessible::installFactory(panelAccessible);
        return true;
    }();
    Q_UNUSED(announced);
    setObjectName(QStringLiteral("quickOpenPanel"));
    setAccessibleName(tr("Quick Open"));

    auto *layout = new QVBoxLayout(m_card);
    layout->setContentsMargins(0, 0, 0, 0);
    layout->setSpacing(0);

    auto *searchRow = new QHBoxLayout;
    searchRow->setContentsMargins(16, 14, 16, 14);
    searchRow->setSpacing(10);
    const QFont large = searchFont(font());
    auto *symbol = new QLabel(m_card);
    const int side = QFontMetrics(large).height();
    symbol->setPixmap(Icons::tinted(quickOpenSymbol(QStringLiteral("magnifyingglass")),
        Appearance::secondaryTextColor(*this))
                          .pixmap(side, side));
    symbol->setAccessibleName(QString());
    searchRow->addWidget(symbol);
    m_field->setFrame(false);
    m_field->setFont(large);
    m_field->setAccessibleName(tr("Quick Open"));
    m_field->setPlaceholderText(tr("Search invoices, clients, items, or type an action"));
    m_field->setAttribute(Qt::WA_MacShowFocusRect, false);
    // The field and the list fill their own backgrounds in the card's colour: a repaint of a
    // keystroke or of the results then stops at them instead of repainting the dimmed page and
    // everything under it.
    QPalette fieldPalette = m_field->palette();
    fieldPalette.setColor(QPalette::Base, fieldPalette.color(QPalette::Window));
    m_field->setPalette(fieldPalette);
    m_field->installEventFilter(this);
    searchRow->addWidget(m_field, 1);
    layout->addLayout(searchRow);
    layout->addWidget(divider(m_card));

    m_list->setModel(m_results);
    m_list->setItemDelegate(new RowDelegate(m_list));
    m_list->setFrameShape(QFrame::NoFrame);
    // A click on a row leaves the focus in the field, where eventFilter() waits for the keys.
    m_list->setFocusPolicy(Qt::NoFocus);
    m_list->setSelectionMode(QAbstractItemView::SingleSelection);
    m_list->setVerticalScrollMode(QAbstractItemView::ScrollPerPixel);
    m_list->setHorizontalScrollBarPolicy(Qt::ScrollBarAlwaysOff);
    m_list->setAccessibleName(tr("Results"));
    QPalette listPalette = m_list->palette();
    listPalette.setColor(QPalette::Base, listPalette.color(QPalette::Window));
    m_list->setPalette(listPalette);
    m_list->viewport()->setAutoFillBackground(true);
    auto *listBox = new QVBoxLayout;
    // Inside the card's border.
    listBox->setContentsMargins(1, 0, 1, 8);
    listBox->addWidget(m_list);
    layout->addLayout(listBox);

    m_empty->setTextFormat(Qt::PlainText);
    m_empty->setAlignment(Qt::AlignCenter);
    m_empty->setWordWrap(true);
    m_empty->setContentsMargins(24, 24, 24, 24);
    Appearance::setTextColor(*m_empty, Appearance::secondaryTextColor(*this));
    layout->addWidget(m_empty);
    layout->addWidget(divider(m_card));

    auto *hints = new QHBoxLayout;
    hints->setContentsMargins(16, 8, 16, 8);
    hints->setSpacing(16);
    for (const QString &text : {tr("↑↓ to choose"), tr("↩ to open"), tr("esc to close")}) {
        auto *hint = new QLabel(text, m_card);
        hint->setFont(Appearance::captionFont(font()));
        Appearance::setTextColor(*hint, Appearance::secondaryTextColor(*this));
        hints->addWidget(hint);
    }
    hints->addStretch(1);
    layout->addLayout(hints);

    // textEdited comes from typing and not from setText(), so the queryChanged handler below can
    // write the field without sending the query back.
    connect(m_field, &QLineEdit::textEdited, this, [this](const QString &text) {
        if (!m_quickOpen)
            return;
        m_quickOpen->setQuery(text);
        m_chosen.announce();
    });
    connect(quickOpen, &QuickOpen::queryChanged, this, [this](const QString &query) {
        // setText() moves the cursor to the end; skipping it for equal text lets the user type in
        // the middle of a query.
        if (m_field->text() != query)
            m_field->setText(query);
    });
    connect(m_results, &QAbstractItemModel::modelReset, this, &QuickOpenPanel::showResults);
    connect(quickOpen, &QuickOpen::selectedChanged, this,
        [this] { showSelection(isVisible()); });
    connect(m_list, &QListView::clicked, this, [this](const QModelIndex &index) {
        // Group headers are rows too, so the row is translated to an index into the results, and
        // one out of range opens nothing.
        const int result = index.data(QuickOpenResultsModel::ResultIndexRole).toInt();
        if (m_quickOpen && result >= 0 && result < m_quickOpen->results().size())
            activate(m_quickOpen->results().at(result));
    });

    showResults();
}

QuickOpenPanel::~QuickOpenPanel() = default;

// Fits the panel to the results after each reset of the model. The order matters: visibility is
// settled first, since showSelection() asks whether m_empty is hidden and the card's size hint
// leaves out hidden widgets; the list's height follows, and placeCard() comes last because it
// measures the outcome.
void QuickOpenPanel::showResults()
{
    const bool empty = m_results->resultCount() == 0;
    if (empty) {
        const QString query = m_quickOpen ? m_quickOpen->query() : QString();
        if (m_quickOpen && m_quickOpen->isBuilding())
            m_empty->setText(tr("Reading your library…"));
        else
            m_empty->setText(query.isEmpty() ? tr("Nothing here yet.")
                                             : tr("No matches for “%1”.").arg(PlainText::isolated(query)));
    }
    m_empty->setVisible(empty);
    m_list->setVisible(!empty);
    int height = 0;
    // Headers and rows with or without a subtitle differ in height, so they are added up one by
    // one; beyond listMaxHeight the list scrolls.
    for (int row = 0; row < m_results->rowCount(); ++row)
        height += m_list->sizeHintForRow(row);
    m_list->setFixedHeight(std::min(height, listMaxHeight));
    showSelection(false);
    placeCard();
}

void QuickOpenPanel::showSelection(bool scroll)
{
    if (!m_quickOpen)
        return;
    // Results are numbered without the headers, so the selected result's number has to be turned
    // into a row. Below zero there is no row to choose, and the message, if shown, is passed on in
    // place of a result's name.
    const int row = m_results->rowOfResult(m_quickOpen->selected());
    if (row < 0) {
        // isHidden() reports the label's own state, where isVisible() would also be false while
        // the whole panel is hidden.
        m_chosen.choose(QModelIndex(), m_empty->isHidden() ? QString() : m_empty->text());
        return;
    }
    const QModelIndex index = m_results->index(row);
    const QString title = index.data(Qt::DisplayRole).toString();
    const QString subtitle = index.data(QuickOpenResultsModel::SubtitleRole).toString();
    m_chosen.choose(index,
        subtitle.isEmpty() ? title : tr("%1, %2").arg(PlainText::isolated(title), subtitle));
    if (scroll)
        m_list->scrollTo(index, QAbstractItemView::PositionAtCenter);
}

void QuickOpenPanel::placeCard()
{
    // At least 16 stays free on either side: a panel 500 wide leaves at most 468 for the card.
    const int width = std::min(cardWidth, this->width() - 32);
    // The layout may still hold sizes from before the last change of text or visibility;
    // activating it makes the size hint below current.
    m_card->layout()->activate();
    const int height = std::min(m_card->sizeHint().height(), std::max(0, this->height() - cardTop));
    const QRect placed((this->width() - width) / 2, cardTop, width, height);
    if (placed == m_card->geometry())
        return;
    // The shadow reaches beyond the card's own rectangle.
    const QMargins reach(shadowReach, shadowReach - shadowDrop, shadowReach, shadowReach + shadowDrop);
    // With a reach of 14 and a drop of 10 the margins are 14 at the sides, 4 above and 24 below.
    // Both the old and the new surroundings are repainted, or a shrinking card would leave its
    // former shadow behind.
    update(m_card->geometry() + reach);
    m_card->setGeometry(placed);
    update(placed + reach);
}

bool QuickOpenPanel::eventFilter(QObject *watched, QEvent *event)
{
    if (watched != m_field || !m_quickOpen)
        return QWidget::eventFilter(watched, event);
    if (event->type() != QEvent::KeyPress && event->type() != QEvent::ShortcutOverride)
        return QWidget::eventFilter(watched, event);
    auto *key = static_cast<QKeyEvent *>(event);
    // The keypad flag is let through so that the keypad's Enter counts; with any other modifier,
    // Ctrl+Down for example, the event takes its normal course.
    if (key->modifiers() & ~Qt::KeypadModifier)
        return QWidget::eventFilter(watched, event);
    switch (key->key()) {
    case Qt::Key_Down:
    case Qt::Key_Up:
    case Qt::Key_Escape:
    case Qt::Key_Return:
    case Qt::Key_Enter:
    case Qt::Key_Tab:
    case Qt::Key_Backtab:
        break;
    default:
        return QWidget::eventFilter(watched, event);
    }
    // Claimed before any window shortcut, then handled as the key itself.
    event->accept();
    // Qt sends the same key as a KeyPress after an accepted override; acting here as well would
    // move the selection twice.
    if (event->type() == QEvent::ShortcutOverride)
        return true;
    switch (key->key()) {
    case Qt::Key_Down:
        m_quickOpen->moveSelection(1);
        m_chosen.announce();
        break;
    case Qt::Key_Up:
        m_quickOpen->moveSelection(-1);
        m_chosen.announce();
        break;
    case Qt::Key_Escape:
        m_quickOpen->setPresented(false);
        break;
    case Qt::Key_Tab:
    case Qt::Key_Backtab:
        // The field is the palette's one stop; what lies under the backdrop stays out of reach.
        break;
    // Of the keys let through by the first switch, Return and Enter are what is left.
    default:
        activate();
        break;
    }
    return true;
}

void QuickOpenPanel::activate(const std::optional<SearchItem> &item)
{
    if (!m_quickOpen)
        return;
    // The flag tells hideEvent(), when the panel is hidden in the course of the call, that a
    // result is being opened. Once the call is over, the focus goes to the opener if nothing
    // visible holds it and the opener can still take it.
    m_activating = true;
    m_quickOpen->activate(item);
    m_activating = false;
    const QWidget *now = window()->focusWidget();
    if ((!now || !now->isVisible()) && usable(m_opener, window()))
        m_opener->setFocus(Qt::OtherFocusReason);
}

void QuickOpenPanel::paintEvent(QPaintEvent *)
{
    QPainter painter(this);
    painter.fillRect(rect(), QColor(0, 0, 0, 46));
    const qreal ratio = devicePixelRatioF();
    // Made at the first paint and again when the pixel ratio changes, as on a move to another
    // screen.
    if (m_shadow.isNull() || m_shadow.devicePixelRatio() != ratio)
        m_shadow = cardShadow(ratio);
    const QMargins corners(shadowCorner, shadowCorner, shadowCorner, shadowCorner);
    // The target is the card grown by the reach and moved down by the drop, the same area
    // placeCard() repaints. The corners keep their size and the parts between them stretch; the
    // card, being a child, then covers the middle.
    qDrawBorderPixmap(&painter,
        m_card->geometry()
            .adjusted(-shadowReach, -shadowReach, shadowReach, shadowReach)
            .translated(0, shadowDrop),
        corners, m_shadow);
}

// Accepted in either case, so that a click on the backdrop doesn't go on to the page beneath. A
// press in the card that its widgets leave unhandled also arrives here, and the geometry test
// keeps the panel open for it.
void QuickOpenPanel::mousePressEvent(QMouseEvent *event)
{
    if (!m_card->geometry().contains(event->position().toPoint()) && m_quickOpen)
        m_quickOpen->setPresented(false);
    event->accept();
}

void QuickOpenPanel::resizeEvent(QResizeEvent *event)
{
    QWidget::resizeEvent(event);
    placeCard();
}

void QuickOpenPanel::showEvent(QShowEvent *event)
{
    QWidget::showEvent(event);
    placeCard();
    QWidget *focus = QApplication::focusWidget();
    // The application's focus may lie in another window or nowhere; the window's own focusWidget()
    // then tells who would get it back.
    if (!focus || focus->window() != window())
        focus = window()->focusWidget();
    if (focus && !isAncestorOf(focus))
        m_opener = focus;
    // A reader hears the palette and its field first, a result once the keys choose it.
    m_chosen.forget();
    m_field->setFocus(Qt::OtherFocusReason);
}

void QuickOpenPanel::hideEvent(QHideEvent *event)
{
    QWidget::hideEvent(event);
    // Before Qt hands the focus of the hidden field to whatever follows it in the chain.
    QWidget *focus = window()->focusWidget();
    // A result that opens a record hides the opener too, often: the record's screen takes the
    // focus straight from the field.
    if (m_activating) {
        // The focus is taken from the hidden field rather than passed to the opener; activate()
        // looks afterwards whether the opener should have it.
        if (focus && isAncestorOf(focus))
            QuietFocus::clear(*focus);
        return;
    }
    // Closed without opening a result: focus that a widget outside the panel has taken meanwhile
    // stays where it is.
    if ((!focus || isAncestorOf(focus)) && usable(m_opener, window()))
        m_opener->setFocus(Qt::OtherFocusReason);
}

#include "moc_QuickOpenPanel.cpp"
