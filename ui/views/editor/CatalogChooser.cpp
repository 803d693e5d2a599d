/*
 * Shows a popup with a search field above clickable rows, one per matching catalog item. Each
 * change of the text runs list(), which fetches the choices again, rebuilds the rows and
 * highlights the first, and then announce(), which tells a screen reader what is highlighted. Key
 * presses in the search field are caught by the event filter, which moves the highlight or clicks
 * the highlighted row, so mouse and keyboard end in the same callback. The choices, the row
 * widgets and the current index describe one listing and have to be replaced together.
 */
#include "ui/views/editor/CatalogChooser.h"

#include "ui/views/widgets/Appearance.h"
#include "ui/views/widgets/SearchResults.h"

#include <QAbstractButton>
#include <QAccessible>
#include <QAccessibleEvent>
#include <QFrame>
#include <QHBoxLayout>
#include <QKeyEvent>
#include <QLabel>
#include <QLineEdit>
#include <QPainter>
#include <QScrollArea>
#include <QStackedWidget>
#include <QVBoxLayout>

#include <algorithm>
#include <utility>

namespace {

QLabel *label(const QString &content, QWidget *parent)
{
    auto *label = new QLabel(content, parent);
    label->setTextFormat(Qt::PlainText);
    // The labels let the mouse through to the row beneath, so hovering and clicking on text count
    // as hovering and clicking on the row.
    label->setAttribute(Qt::WA_TransparentForMouseEvents);
    return label;
}

// A colour set through the palette doesn't survive the row's polish inside the popup; a style
// sheet does.
void colour(QLabel &label, const QColor &color)
{
    label.setStyleSheet(QStringLiteral("color: rgba(%1, %2, %3, %4)")
                            .arg(color.red())
                            .arg(color.green())
                            .arg(color.blue())
                            .arg(color.alpha()));
}

// One listed item: the whole rectangle is the button.
class ChoiceRow : public QAbstractButton
{
public:
    ChoiceRow(const CatalogChoice &choice, QWidget *parent)
        : QAbstractButton(parent)
    {
        setObjectName(QStringLiteral("catalogChoice"));
        setAccessibleName(choice.name);
        setCursor(Qt::PointingHandCursor);
        auto *layout = new QHBoxLayout(this);
        layout->setContentsMargins(10, 6, 10, 6);
        layout->setSpacing(8);

        auto *leading = new QVBoxLayout;
        leading->setSpacing(2);
        leading->addWidget(label(choice.name, this));
        if (!choice.details.isEmpty()) {
            QLabel *details = label(choice.details, this);
            details->setFont(Appearance::captionFont(font()));
            colour(*details, Appearance::secondaryTextColor(*this));
            // One line, cut off at the end.
            details->setText(details->fontMetrics().elidedText(
                QString(choice.details).replace(QLatin1Char('\n'), QLatin1Char(' ')),
                Qt::ElideRight, 220));
            leading->addWidget(details);
        }
        leading->addStretch(1);
        layout->addLayout(leading, 1);

        auto *trailing = new QVBoxLayout;
        trailing->setSpacing(2);
        QLabel *price = label(choice.price, this);
        price->setAlignment(Qt::AlignRight);
        trailing->addWidget(price);
        if (choice.note != CatalogChoice::Note::none) {
            QLabel *note = label(choice.noteText, this);
            note->setObjectName(QStringLiteral("catalogChoiceNote"));
            note->setFont(Appearance::captionFont(font()));
            note->setAlignment(Qt::AlignRight);
            colour(*note,
                choice.note == CatalogChoice::Note::otherCurrency
                    ? Appearance::tint(Appearance::Tint::orange, palette())
                    : Appearance::secondaryTextColor(*this));
            trailing->addWidget(note);
        }
        trailing->addStretch(1);
        layout->addLayout(trailing);
    }

    [[nodiscard]] QSize sizeHint() const override { return layout()->sizeHint(); }

    // Highlighted for the keyboard: the search field keeps the focus meanwhile.
    void setCurrent(bool current)
    {
        // Skips the repaint for rows whose state stays the same; highlight() calls this on every
        // row for each move.
        if (m_current == current)
            return;
        m_current = current;
        update();
    }

protected:
    void paintEvent(QPaintEvent *) override
    {
        // The tint marks hover, focus and the keyboard highlight alike, so two rows can be tinted
        // at once: the one under the mouse and the current one. The text is painted by the child
        // labels.
        if (!underMouse() && !hasFocus() && !m_current)
            return;
        QPainter painter(this);
        QColor hover = palette().color(QPalette::Highlight);
        hover.setAlphaF(0.12f);
        painter.fillRect(rect(), hover);
    }
    void enterEvent(QEnterEvent *event) override
    {
        // paintEvent reads underMouse(), so entering and leaving each have to ask for a repaint.
        update();
        QAbstractButton::enterEvent(event);
    }
    void leaveEvent(QEvent *event) override
    {
        update();
        QAbstractButton::leaveEvent(event);
    }

private:
    bool m_current = false;
};

} // namespace

CatalogChooser::CatalogChooser(DocumentSession *session, Choose choose, QWidget *parent)
    : QFrame(parent, Qt::Popup)
    , m_session(session)
    , m_choose(std::move(choose))
    , m_search(new QLineEdit(this))
    , m_stack(new QStackedWidget(this))
    , m_message(new QLabel(this))
    , m_scroll(new QScrollArea(this))
{
    setObjectName(QStringLiteral("catalogChooser"));
    // Closing destroys the chooser, so a caller must not use its pointer after that.
    setAttribute(Qt::WA_DeleteOnClose);
    setFrameShape(QFrame::StyledPanel);
    setFixedSize(fixedSize);

    m_search->setObjectName(QStringLiteral("catalogSearch"));
    m_search->setPlaceholderText(tr("Search catalog"));
    m_search->setAccessibleName(tr("Search catalog"));
    m_search->setClearButtonEnabled(true);

    m_message->setObjectName(QStringLiteral("catalogMessage"));
    m_message->setTextFormat(Qt::PlainText);
    m_message->setWordWrap(true);
    m_message->setAlignment(Qt::AlignHCenter | Qt::AlignTop);
    m_message->setContentsMargins(20, 20, 20, 20);
    Appearance::setTextColor(*m_message, Appearance::secondaryTextColor(*this));

    auto *listed = new QWidget;
    m_rows = new QVBoxLayout(listed);
    m_rows->setContentsMargins(0, 0, 0, 0);
    m_rows->setSpacing(0);
    m_scroll->setFrameShape(QFrame::NoFrame);
    // No stop of its own between the search field and the items: the arrows scroll from the
    // search field, and a reader would meet an unnamed filler.
    m_scroll->setFocusPolicy(Qt::NoFocus);
    // Lets the row container follow the viewport's width, which the rows need as there is no
    // horizontal scroll bar.
    m_scroll->setWidgetResizable(true);
    m_scroll->setHorizontalScrollBarPolicy(Qt::ScrollBarAlwaysOff);
    m_scroll->setWidget(listed);
    // The order matters: the message becomes page 0 and the list page 1, and list() selects the
    // latter by that number.
    m_stack->addWidget(m_message);
    m_stack->addWidget(m_scroll);

    auto *divider = new QFrame(this);
    divider->setFrameShape(QFrame::HLine);
    divider->setFrameShadow(QFrame::Sunken);

    auto *layout = new QVBoxLayout(this);
    layout->setContentsMargins(0, 0, 0, 0);
    layout->setSpacing(0);
    auto *searchBox = new QHBoxLayout;
    searchBox->setContentsMargins(10, 10, 10, 10);
    searchBox->addWidget(m_search);
    layout->addLayout(searchBox);
    layout->addWidget(divider);
    layout->addWidget(m_stack, 1);

    // The filter sees keys before the line edit does, which is how Up, Down and Return can drive
    // the list while the field keeps the focus.
    m_search->installEventFilter(this);
    // The rows come first: announce() reads the page and the current index that list() has just
    // set.
    connect(m_search, &QLineEdit::textChanged, this, [this] {
        list();
        announce();
    });
    // Fills the popup before it is first shown. Nothing is announced here, as no key has been
    // pressed yet.
    list();
}

QString CatalogChooser::message() const
{
    return m_stack->currentWidget() == m_message ? m_message->text() : QString();
}

QWidget *CatalogChooser::row(qsizetype index) const
{
    // An index outside the listing, such as the -1 that current() gives for an empty list, yields
    // null.
    return index >= 0 && index < m_rowWidgets.size() ? m_rowWidgets[index] : nullptr;
}

void CatalogChooser::popUp(const QWidget &anchor)
{
    // A popup is a window of its own, so the anchor's lower left corner has to be converted to
    // global coordinates.
    move(anchor.mapToGlobal(QPoint(0, anchor.height())));
    show();
    m_search->setFocus(Qt::PopupFocusReason);
}

bool CatalogChooser::eventFilter(QObject *watched, QEvent *event)
{
    if (watched == m_search && event->type() == QEvent::KeyPress) {
        switch (static_cast<QKeyEvent *>(event)->key()) {
        case Qt::Key_Down:
            highlight(m_current + 1);
            announce();
            return true;
        case Qt::Key_Up:
            highlight(m_current - 1);
            announce();
            return true;
        case Qt::Key_Return:
        case Qt::Key_Enter:
            // value() gives null for -1, so Return on an empty list does nothing. Otherwise
            // click() emits the same signal as a mouse click on the row.
            if (QAbstractButton *chosen = m_rowWidgets.value(m_current))
                chosen->click();
            // Consumed even when there is nothing to choose, so the line edit doesn't handle
            // Return itself.
            return true;
        default:
            break;
        }
    }
    return QFrame::eventFilter(watched, event);
}

void CatalogChooser::keyPressEvent(QKeyEvent *event)
{
    if (event->key() == Qt::Key_Escape) {
        close();
        return;
    }
    QFrame::keyPressEvent(event);
}

void CatalogChooser::highlight(qsizetype index)
{
    // With no rows there is no valid range to clamp to, so the index falls back to -1.
    if (m_rowWidgets.isEmpty()) {
        m_current = -1;
        return;
    }
    // Stops at the ends instead of wrapping: with 5 rows, Down on row 4 asks for 5 and stays on 4,
    // and Up on row 0 asks for -1 and stays on 0.
    m_current = std::clamp<qsizetype>(index, 0, m_rowWidgets.size() - 1);
    for (qsizetype row = 0; row < m_rowWidgets.size(); ++row)
        static_cast<ChoiceRow *>(m_rowWidgets[row])->setCurrent(row == m_current);
    // Follows the highlight when it moves to a row scrolled out of view.
    m_scroll->ensureWidgetVisible(m_rowWidgets[m_current], 0, 0);
}

void CatalogChooser::list()
{
    const QString search = m_search->text();
    m_choices = CatalogChoice::shown(*m_session, search);
    // Forget the row pointers and the index before the loop below deletes the widgets they refer
    // to.
    m_rowWidgets.clear();
    m_current = -1;
    // takeAt() hands the layout item over without its widget, so both are deleted here. The
    // stretch at the end has no widget, and deleting null is harmless.
    while (QLayoutItem *item = m_rows->takeAt(0)) {
        delete item->widget();
        delete item;
    }
    if (m_choices.isEmpty()) {
        m_message->setText(CatalogChoice::emptyMessage(search));
        m_stack->setCurrentWidget(m_message);
        return;
    }
    for (const CatalogChoice &choice : std::as_const(m_choices)) {
        auto *row = new ChoiceRow(choice, m_rows->parentWidget());
        // The record's pointer is captured by value, because the loop's reference to the choice
        // means nothing once the loop has moved on.
        CatalogItem *item = choice.item;
        // Only calls the callback; the popup isn't closed here.
        connect(row, &QAbstractButton::clicked, this, [this, item] { m_choose(*item); });
        m_rows->addWidget(row);
        m_rowWidgets.append(row);
    }
    // Keeps a short listing at the top instead of spreading its rows over the height.
    m_rows->addStretch(1);
    m_stack->setCurrentIndex(1);
    // The first match is current at once, so typing and pressing Return picks it without an arrow
    // key.
    highlight(0);
}

void CatalogChooser::announce()
{
    // Stays silent while the keyboard is elsewhere, for instance when the text is set by code
    // before the popup has the focus.
    if (!m_search->hasFocus())
        return;
    QWidget *heard = nullptr;
    if (m_stack->currentWidget() == m_message) {
        // The message is spoken once per empty spell: typing further letters that also match
        // nothing doesn't repeat it.
        if (m_messageHeard)
            return;
        m_messageHeard = true;
        heard = m_message;
    } else {
        heard = m_rowWidgets.value(m_current);
        // Down on the last row leaves the same widget current, so it isn't spoken again. After a
        // new listing the old row is deleted and m_heard is null, so the first row is heard even
        // if it shows the same item.
        if (!heard || heard == m_heard)
            return;
        m_heard = heard;
        // An item has been heard, so the message may be spoken again the next time the list runs
        // empty.
        m_messageHeard = false;
    }
    // Qt's bridge hands a focus event on as the object focused, which a reader speaks by its
    // name (the item's, the message's text); the keyboard stays in the search field.
    QAccessibleEvent event(heard, QAccessible::Focus);
    SearchResults::tell(event);
}

#include "moc_CatalogChooser.cpp"
