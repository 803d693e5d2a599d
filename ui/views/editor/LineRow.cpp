/*
 * Shows one line item as a row of controls and keeps controls and record in step. Title, details,
 * unit and tax rate are written through their bindings; quantity and price pass through
 * setFigures(), which refuses a pair that the document's totals can't hold. refresh() goes the
 * other way, from the record to the controls, and does nothing for a deleted line. Return in the
 * title and the menu's actions change the document inside the model's tryEdit(), and a line
 * dropped on the row goes to the session's move(). While the row lives, its title and details are
 * registered with the focus relay, if there is one.
 */
#include "ui/views/editor/LineRow.h"

#include "ui/models/documents/DocumentsModel.h"
#include "ui/views/editor/Binding.h"
#include "ui/views/editor/Bindings.h"
#include "ui/views/editor/FocusRelay.h"
#include "ui/views/editor/LineLayout.h"
#include "ui/views/editor/LineRules.h"
#include "ui/views/widgets/Appearance.h"
#include "ui/views/widgets/FormattedField.h"
#include "ui/views/widgets/GrowingTextEdit.h"
#include "ui/views/widgets/Icons.h"
#include "ui/views/widgets/MoneyStyle.h"
#include "ui/views/widgets/QuantityStyle.h"
#include "ui/views/widgets/RowNames.h"
#include "ui/views/widgets/TaxRatePicker.h"

#include "core/documents/DocumentSession.h"
#include "core/documents/DocumentSessionError.h"
#include "core/documents/DocumentTotals.h"
#include "core/documents/Totals.h"
#include "core/model/Document.h"
#include "core/model/LineItem.h"

#include <QApplication>
#include <QComboBox>
#include <QDrag>
#include <QDropEvent>
#include <QHBoxLayout>
#include <QKeyEvent>
#include <QLabel>
#include <QLineEdit>
#include <QMenu>
#include <QMimeData>
#include <QMouseEvent>
#include <QPainter>
#include <QSignalBlocker>
#include <QStyle>
#include <QToolButton>
#include <QVBoxLayout>

#include <utility>

namespace {

// Vertical padding of a row's controls; the divider takes one more pixel below.
constexpr int rowPadding = 8;

// The handle that drags its line: the payload is the line's uuid as text.
class DragHandle : public QLabel
{
public:
    DragHandle(LineItem *line, QWidget *parent)
        : QLabel(parent)
        , m_line(line)
    {
        setObjectName(QStringLiteral("dragHandle"));
        setFixedWidth(LineLayout::handle);
        setAlignment(Qt::AlignHCenter | Qt::AlignTop);
        setPixmap(Icons::symbol(Icons::Symbol::dragHandle).pixmap(LineLayout::handle));
        // Uses LineRow's tr() because this class has no Q_OBJECT and its own would look the text
        // up under QLabel.
        setToolTip(LineRow::tr("Drag to reorder"));
        setCursor(Qt::OpenHandCursor);
    }

protected:
    void mousePressEvent(QMouseEvent *event) override
    {
        m_pressedAt = event->position().toPoint();
    }

    void mouseMoveEvent(QMouseEvent *event) override
    {
        // A drag needs the left button held and enough distance from the press, counted as
        // horizontal plus vertical pixels. With a start distance of 10, a move of 6 across and 4
        // down makes 10 and starts it; 5 and 4 don't.
        if (!(event->buttons() & Qt::LeftButton)
            || (event->position().toPoint() - m_pressedAt).manhattanLength()
                < QApplication::startDragDistance()) {
            return;
        }
        // The QDrag takes ownership of the payload. Its picture is the parent's, so the whole row
        // appears to move and not just the handle. exec() returns once the drag has ended, by
        // which time a drop on another row has already been handled there.
        auto *drag = new QDrag(this);
        auto *payload = new QMimeData;
        payload->setText(LineRules::dragText(*m_line));
        drag->setMimeData(payload);
        drag->setPixmap(parentWidget()->grab());
        drag->exec(Qt::MoveAction);
    }

private:
    LineItem *const m_line;
    QPoint m_pressedAt;
};

QFont weighted(QFont font, QFont::Weight weight)
{
    font.setWeight(weight);
    return font;
}

} // namespace

LineRow::LineRow(LineItem *line, DocumentSession *session, DocumentsModel *model,
    FocusRelay *relay, QWidget *parent)
    : QWidget(parent)
    , m_line(line)
    , m_lineID(line->uuid())
    , m_session(session)
    , m_model(model)
    , m_relay(relay)
    , m_bindings(new Bindings(this))
    , m_title(new QLineEdit(this))
    , m_details(new GrowingTextEdit(1, 10, this))
    , m_quantity(new FormattedField(FormattedField::quantity(QuantityStyle(QLocale())), this))
    , m_unit(new QComboBox(this))
    , m_price(new FormattedField(
          FormattedField::money(MoneyStyle(line->document()->currencyCode(), QLocale())), this))
    , m_tax(new TaxRatePicker(line->vatBasisPoints(), {}, this))
    , m_amount(new QLabel(this))
    , m_menuButton(new QToolButton(this))
    , m_menu(new QMenu(this))
    , m_units(session->units())
    , m_currency(line->document()->currencyCode())
{
    setObjectName(QStringLiteral("lineRow"));
    setAcceptDrops(true);

    m_title->setObjectName(QStringLiteral("lineTitle"));
    m_title->setFrame(false);
    // A text field takes dropped text itself. With that turned off here and in the other fields, a
    // line dropped over one of them reaches the row's dropEvent() instead of leaving its uuid in
    // the text.
    m_title->setAcceptDrops(false);
    m_details->setObjectName(QStringLiteral("lineDetails"));
    m_details->setFrameShape(QFrame::NoFrame);
    m_details->setAcceptDrops(false);
    m_details->setPlaceholderText(tr("Description (optional)"));
    m_details->setFont(Appearance::calloutFont(font()));
    Appearance::setTextColor(*m_details, Appearance::secondaryTextColor(*this));
    // The clear background lets the tint that paintEvent() draws for a drop show through the
    // description.
    QPalette clear = m_details->palette();
    clear.setColor(QPalette::Base, Qt::transparent);
    m_details->setPalette(clear);

    m_quantity->setObjectName(QStringLiteral("lineQuantity"));
    m_quantity->setAlignment(Qt::AlignRight);
    m_quantity->setFixedWidth(LineLayout::quantity);
    m_quantity->setAcceptDrops(false);
    m_unit->setObjectName(QStringLiteral("lineUnit"));
    m_unit->setFixedWidth(LineLayout::unit);
    m_price->setObjectName(QStringLiteral("linePrice"));
    m_price->setAlignment(Qt::AlignRight);
    m_price->setFixedWidth(LineLayout::price);
    m_price->setAcceptDrops(false);
    m_tax->setObjectName(QStringLiteral("lineTax"));
    m_tax->setSizeAdjustPolicy(QComboBox::AdjustToMinimumContentsLengthWithIcon);
    m_tax->setFixedWidth(LineLayout::tax);
    m_amount->setObjectName(QStringLiteral("lineAmount"));
    m_amount->setTextFormat(Qt::PlainText);
    m_amount->setAlignment(Qt::AlignRight | Qt::AlignVCenter);
    m_amount->setFixedWidth(LineLayout::amount);
    m_menuButton->setObjectName(QStringLiteral("lineMenu"));
    m_menuButton->setToolTip(tr("Line actions"));
    m_menuButton->setIcon(Icons::symbol(Icons::Symbol::more));
    m_menuButton->setAutoRaise(true);
    m_menuButton->setPopupMode(QToolButton::InstantPopup);
    m_menuButton->setStyleSheet(QStringLiteral("QToolButton::menu-indicator { image: none; }"));
    m_menuButton->setFixedWidth(LineLayout::menu);
    m_menuButton->setMenu(m_menu);

    // Every control sits at the top of the row, so that a growing description extends the
    // row downwards and the other columns stay on the title's line.
    m_titleColumn = new QWidget(this);
    auto *titleColumn = new QVBoxLayout(m_titleColumn);
    titleColumn->setContentsMargins(0, 0, 0, 0);
    titleColumn->setSpacing(3);
    titleColumn->addWidget(m_title);
    titleColumn->addWidget(m_details);

    auto *layout = new QHBoxLayout(this);
    layout->setContentsMargins(0, rowPadding, 0, rowPadding + 1);
    layout->setSpacing(LineLayout::spacing);
    layout->addWidget(new DragHandle(line, this), 0, Qt::AlignTop);
    layout->addWidget(m_titleColumn, 1, Qt::AlignTop);
    for (QWidget *control : std::initializer_list<QWidget *> {
             m_quantity, m_unit, m_price, m_tax, m_amount, m_menuButton})
        layout->addWidget(control, 0, Qt::AlignTop);
    // As tall as the quantity field, so that the label's vertically centred text sits level with
    // the figures beside it although both are aligned to the top.
    m_amount->setFixedHeight(m_quantity->sizeHint().height());

    m_bindings->bindAsTyped(m_title, changes(line, &LineItem::title, &LineItem::setTitle),
        session->context());
    m_bindings->bind(m_details, changes(line, &LineItem::details, &LineItem::setDetails));
    // Quantity and price each pass the other figure from the record, because whether a line is too
    // large depends on the two together.
    m_bindings->bind(m_quantity,
        Binding<qint64>([line] { return line->quantityThousandths(); },
            [this](qint64 quantity) { setFigures(quantity, m_line->unitPriceMinorUnits()); }));
    m_bindings->bind(m_price,
        Binding<qint64>([line] { return line->unitPriceMinorUnits(); },
            [this](qint64 price) { setFigures(m_line->quantityThousandths(), price); }));
    m_bindings->bind(m_tax, changes(line, &LineItem::vatBasisPoints, &LineItem::setVatBasisPoints));
    showUnits();
    // The setter reads m_units when it runs, so after a refresh() it works with the new library
    // and not the one the row was built with.
    m_bindings->bind(m_unit,
        Binding<QString>([line] { return line->unit(); },
            [this](const QString &unit) {
                if (m_line->unit() != unit)
                    m_line->setUnit(unit, m_units);
            }));

    // Return adds a line after this one under the same parent, so a sub-line is followed by
    // another sub-line. Focus is asked of the model rather than set here, since the new line's row
    // may not exist yet. When the edit fails, nothing was added and the focus stays.
    connect(m_title, &QLineEdit::returnPressed, this, [this] {
        LineItem *added = nullptr;
        if (m_model->tryEdit([&] { added = m_session->addLine(m_line, m_line->parent()); }))
            m_model->focus(added);
    });
    // Filled on opening, so that the entries and their enabling match the line's state at that
    // moment.
    connect(m_menu, &QMenu::aboutToShow, this, &LineRow::fillMenu);
    m_menu->installEventFilter(this);
    if (m_relay)
        m_relay->registerLine(m_lineID, m_title, m_details);
    showLevel();
}

// Writes quantity and price as one edit, or neither of them. Values equal to the record's end the
// call before any edit begins.
void LineRow::setFigures(qint64 quantityThousandths, qint64 unitPriceMinorUnits)
{
    if (quantityThousandths == m_line->quantityThousandths()
        && unitPriceMinorUnits == m_line->unitPriceMinorUnits())
        return;
    // The totals of the whole document are worked out with the two new figures before either is
    // stored. The throw leaves the edit ahead of both setters, so the record still holds the old
    // pair.
    const bool written = m_model->tryEdit([&] {
        // Refused rather than pinned: a pinned amount prints figures that don't add up.
        if (DocumentTotals::calculateWith(
                *m_line->document(), *m_line, quantityThousandths, unitPriceMinorUnits)
                .overflowed)
            throw DocumentSessionError(DocumentSessionError::Kind::tooLarge, tooLargeText());
        m_line->setQuantityThousandths(quantityThousandths);
        m_line->setUnitPriceMinorUnits(unitPriceMinorUnits);
    });
    // A refused figure would otherwise stay in its field. Should setting the fields back come
    // round to this method, the figures equal the record's and the check at the top ends it.
    if (!written) {
        m_quantity->setValue(m_line->quantityThousandths());
        m_price->setValue(m_line->unitPriceMinorUnits());
    }
}

QString LineRow::tooLargeText()
{
    return tr("That quantity and price come to more than Quillmoor can add up, so the line "
              "keeps its figures.");
}

LineRow::~LineRow()
{
    // Goes by the id copied in the constructor, so that taking the row down doesn't read the line.
    if (m_relay)
        m_relay->unregisterLine(m_lineID);
}

// Fills the menu without opening it, so a caller finds current entries. The next fill clears them
// again, so don't hold on to the actions.
QMenu *LineRow::lineMenu()
{
    fillMenu();
    return m_menu;
}

void LineRow::refresh(const QList<int32_t> &rates, const UnitLibrary &units, bool isLast)
{
    // A row can still be refreshed after its line was deleted; this comes before the line's
    // document or values are read.
    if (m_line->isDeleted())
        return;
    m_units = units;
    const Document *document = m_line->document();
    // The price format carries the currency, so it is rebuilt when the currency changed and
    // otherwise left alone.
    if (document->currencyCode() != m_currency) {
        m_currency = document->currencyCode();
        m_price->setFormat(FormattedField::money(MoneyStyle(m_currency, QLocale())));
    }
    m_tax->setRates(rates);
    m_tax->setHidden(document->taxExempt());
    showUnits();
    showLevel();
    // Comes after the rates and units, so that the pickers already offer the current choices when
    // the values are shown in them.
    m_bindings->refresh();
    // Worked out from the record, not from the text in the fields: 2500 thousandths at 1000 minor
    // units are 2.5 × 10.00 = 25.00 in a currency with two decimals.
    const QString amount = document
                               ->money(Totals::amount(m_line->quantityThousandths(),
                                   m_line->unitPriceMinorUnits()))
                               .formatted(QLocale());
    if (m_amount->text() != amount)
        m_amount->setText(amount);
    setLast(isLast);
}

void LineRow::setLast(bool isLast)
{
    if (m_isLast == isLast)
        return;
    m_isLast = isLast;
    // A repaint is enough, since the last row has the same size and lacks just the drawn divider.
    update();
}

void LineRow::setNumber(qsizetype number)
{
    if (m_number == number)
        return;
    m_number = number;
    showNames();
}

void LineRow::showNames()
{
    const auto name = [this](const QString &field) {
        return m_number > 0 ? tr("%1, line %2").arg(field).arg(m_number) : field;
    };
    const bool isSubLine = m_line->parent() != nullptr;
    // Through RowNames: a combo box is read out by its hidden label, which must follow at once.
    RowNames::setName(*m_title, name(isSubLine ? tr("Sub-item") : tr("Item")));
    RowNames::setName(*m_details, name(tr("Description")));
    RowNames::setName(*m_quantity, name(tr("Qty")));
    RowNames::setName(*m_unit, name(tr("Unit")));
    RowNames::setName(*m_price, name(tr("Price")));
    RowNames::setName(*m_tax, name(TaxRatePicker::title()));
    RowNames::setName(*m_menuButton, name(tr("Line actions")));
}

// Adapts the row to a top-level line or a sub-line. refresh() calls it too, because a move can
// change a line's parent while its row stays.
void LineRow::showLevel()
{
    const bool isSubLine = m_line->parent() != nullptr;
    const QString placeholder = isSubLine ? tr("Sub-item") : tr("Item, e.g. Logo design");
    // The placeholder also serves as the mark of the level last shown. A new field's is empty and
    // matches neither text, so the constructor's call goes through and gives the controls their
    // first names.
    if (m_title->placeholderText() == placeholder)
        return;
    m_title->setPlaceholderText(placeholder);
    showNames();
    m_title->setFont(weighted(font(), isSubLine ? QFont::Normal : QFont::Medium));
    // Just the title column is indented. It is the one that stretches, so it gives up the 22
    // pixels itself and the fixed columns stay under their headings.
    m_titleColumn->layout()->setContentsMargins(
        isSubLine ? LineLayout::subLineIndent : 0, 0, 0, 0);
}

void LineRow::showUnits()
{
    const QList<UnitChoice> choices = LineRules::unitChoices(*m_line, m_units);
    // Rebuilds the list only when an id or a title differs, which leaves the combo box undisturbed
    // on an ordinary refresh. The count is compared first, so the loop reads no entry that isn't
    // there.
    bool same = m_unit->count() == choices.size();
    for (qsizetype i = 0; same && i < choices.size(); ++i) {
        same = m_unit->itemData(int(i)).toString() == choices[i].id
            && m_unit->itemText(int(i)) == choices[i].title;
    }
    if (same)
        return;
    // clear() and the first addItem() change the current index. Unblocked, those signals could
    // reach the unit's binding and write the first choice into the line.
    const QSignalBlocker blocker(m_unit);
    m_unit->clear();
    for (const UnitChoice &choice : choices)
        m_unit->addItem(choice.title, choice.id);
    // findData() gives -1 for a unit that isn't among the choices, and the combo box then shows no
    // selection.
    m_unit->setCurrentIndex(int(m_unit->findData(m_line->unit())));
}

void LineRow::fillMenu()
{
    // Clearing deletes the actions of the last fill, and their connections go with them.
    m_menu->clear();
    for (const LineRules::MenuEntry &entry : LineRules::menu(*m_line)) {
        // An entry without an action stands for a separator.
        if (!entry.action) {
            m_menu->addSeparator();
            continue;
        }
        QAction *action = m_menu->addAction(entry.title);
        action->setEnabled(entry.enabled);
        if (entry.destructive)
            action->setIcon(QIcon::fromTheme(QStringLiteral("edit-delete")));
        // Remembered so that eventFilter() can tell this choice from the others.
        if (*entry.action == LineRules::Action::remove)
            m_deleteAction = action;
        // The action is captured by value, because the list of entries is gone by the time the
        // user picks one.
        connect(action, &QAction::triggered, this, [this, what = *entry.action] {
            m_model->tryEdit([&] { LineRules::perform(what, *m_line, *m_session, *m_model); });
        });
    }
}

bool LineRow::eventFilter(QObject *watched, QEvent *event)
{
    // The menu's choice, seen before the menu acts on it (the menu closes before its action runs).
    if (watched != m_menu)
        return QWidget::eventFilter(watched, event);
    QAction *chosen = nullptr;
    switch (event->type()) {
    case QEvent::KeyPress:
        switch (static_cast<QKeyEvent *>(event)->key()) {
        case Qt::Key_Space:
            // In some styles Space doesn't activate a menu item; there it leaves the switch with
            // nothing chosen.
            if (!m_menu->style()->styleHint(QStyle::SH_Menu_SpaceActivatesItem, nullptr, m_menu))
                break;
            [[fallthrough]];
        case Qt::Key_Return:
        case Qt::Key_Enter:
        case Qt::Key_Select:
            chosen = m_menu->activeAction();
            break;
        default:
            break;
        }
        break;
    case QEvent::MouseButtonPress:
        m_pressedInMenu = true;
        break;
    case QEvent::MouseButtonRelease:
        // A release with no press in the menu is the one that opened it, and chooses nothing.
        if (std::exchange(m_pressedInMenu, false))
            chosen = m_menu->actionAt(static_cast<QMouseEvent *>(event)->position().toPoint());
        break;
    case QEvent::Hide:
        // A press whose release never reached the menu must not count the next time it opens.
        m_pressedInMenu = false;
        break;
    default:
        break;
    }
    // The enabled check matters because a disabled entry can still be pressed, though the menu
    // won't run it. The signal goes out before the action's edit, while the line is still in the
    // document.
    if (chosen && chosen == m_deleteAction && chosen->isEnabled())
        emit deleteChosen();
    // The event is passed on in every case: this filter watches the choice and leaves acting on it
    // to the menu.
    return QWidget::eventFilter(watched, event);
}

void LineRow::paintEvent(QPaintEvent *)
{
    QPainter painter(this);
    if (m_dropTargeted) {
        QColor accent = palette().color(QPalette::Highlight);
        accent.setAlphaF(0.08f);
        painter.fillRect(rect(), accent);
    }
    // The last row keeps the divider's space but draws none.
    if (!m_isLast) {
        QColor divider = palette().color(QPalette::WindowText);
        divider.setAlphaF(0.1f);
        // The divider lies in the lowest pixel: y 39 in a row 40 high. That is inside the bottom
        // margin of 8 + 1 = 9 pixels, so no control covers it.
        painter.fillRect(QRect(0, height() - 1, width(), 1), divider);
    }
}

void LineRow::dragEnterEvent(QDragEnterEvent *event)
{
    // Lets in any text for now; whether it names a line that may go here is decided in
    // dropEvent().
    if (!event->mimeData()->hasText()) {
        event->ignore();
        return;
    }
    event->acceptProposedAction();
    setDropTargeted(true);
}

void LineRow::dragLeaveEvent(QDragLeaveEvent *event)
{
    setDropTargeted(false);
    QWidget::dragLeaveEvent(event);
}

void LineRow::dropEvent(QDropEvent *event)
{
    // Qt sends no leave event after a drop, so the tint has to be cleared here, also when the drop
    // is then refused.
    setDropTargeted(false);
    // The text is the dragged line's uuid. LineRules turns it into the line to move and its new
    // position, or into nothing when the drop doesn't apply, and the event is then ignored.
    const std::optional<LineRules::Drop> drop
        = event->mimeData()->hasText() ? LineRules::drop(*m_line, event->mimeData()->text())
                                       : std::nullopt;
    if (!drop) {
        event->ignore();
        return;
    }
    event->acceptProposedAction();
    m_session->move(drop->moved, drop->position);
}

void LineRow::setDropTargeted(bool targeted)
{
    if (m_dropTargeted == targeted)
        return;
    m_dropTargeted = targeted;
    update();
}

#include "moc_LineRow.cpp"
