#include "ui/views/editor/LinesSection.h"

#include "ui/views/editor/CatalogChooser.h"
#include "ui/views/editor/FocusRelay.h"
#include "ui/views/editor/LineColumns.h"
#include "ui/views/editor/LineRow.h"
#include "ui/views/editor/LineRules.h"
#include "ui/views/editor/TimeBilling.h"
#include "ui/views/editor/TimeSheet.h"
#include "ui/views/widgets/Card.h"
#include "ui/views/widgets/GrowingTextEdit.h"
#include "ui/views/widgets/Icons.h"
#include "ui/views/widgets/TabOrder.h"
#include "ui/models/documents/DocumentsModel.h"

#include "core/documents/DocumentSession.h"
#include "core/model/Business.h"
#include "core/model/CustomUnit.h"
#include "core/model/Document.h"
#include "core/model/LineItem.h"
#include "core/model/TaxRate.h"
#include "core/store/Context.h"
#include "core/store/StoreError.h"

#include <QApplication>
#include <QElapsedTimer>
#include <QEvent>
#include <QFrame>
#include <QHBoxLayout>
#include <QKeySequence>
#include <QLayout>
#include <QScrollArea>
#include <QScrollBar>
#include <QToolButton>
#include <QVBoxLayout>

#include <algorithm>
#include <optional>
#include <utility>

namespace {

QString withShortcut(const QString &title, const QKeySequence &keys)
{
    return QStringLiteral("%1 (%2)").arg(title, keys.toString(QKeySequence::NativeText));
}

QToolButton *barButton(
    const QString &title, Icons::Symbol symbol, const QString &toolTip, QWidget *parent)
{
    auto *button = new QToolButton(parent);
    button->setText(title);
    button->setAccessibleName(title);
    button->setIcon(Icons::symbol(symbol));
    button->setToolTip(toolTip);
    button->setToolButtonStyle(Qt::ToolButtonTextBesideIcon);
    button->setAutoRaise(true);
    button->setFocusPolicy(Qt::TabFocus);
    return button;
}

QList<int32_t> rateValues(Context *context)
{
    QList<int32_t> values;
    try {
        for (const TaxRate *rate : TaxRate::all(context))
            values.append(rate->basisPoints());
    } catch (const StoreError &) {
        // The pickers then offer each line's own rate only.
    }
    return values;
}

// Shows rows just made while the layout they are in is switched off: Qt lays a widget's parent
// out whenever a child of it shows, so every row shown on its own laid out all the rows, and a
// few hundred new rows of a long document took seconds. The layout runs once, in the next turn.
class QuietLayout
{
public:
    explicit QuietLayout(QLayout *rows)
        : m_layout(rows->parentWidget() ? rows->parentWidget()->layout() : nullptr)
        , m_enabled(m_layout && m_layout->isEnabled())
    {
        if (m_layout)
            m_layout->setEnabled(false);
    }
    ~QuietLayout()
    {
        if (!m_layout)
            return;
        m_layout->setEnabled(m_enabled);
        m_layout->invalidate();
    }
    QuietLayout(const QuietLayout &) = delete;
    QuietLayout &operator=(const QuietLayout &) = delete;

private:
    QLayout *const m_layout;
    const bool m_enabled;
};

} // namespace

struct LinesSection::Reach
{
    // Lines came, went or moved: their order is read again.
    bool order = false;
    // Something every row shows changed.
    bool everyRow = false;
    // Lines whose own values changed.
    QSet<const Record *> lines;
};

LinesSection::Reach LinesSection::reachOf(const ObjectChanges &changes)
{
    static const QSet<QString> placeKeys {QStringLiteral("sortIndex"), QStringLiteral("parent"),
        QStringLiteral("children"), QStringLiteral("document")};
    static const QSet<QString> documentRowKeys {QStringLiteral("currencyCode"),
        QStringLiteral("taxExempt"), QStringLiteral("languageCode")};
    static const QSet<QString> documentLineKeys {QStringLiteral("items")};
    const QLatin1StringView line(LineItem::entityName);
    const QLatin1StringView document(Document::entityName);
    // What every row's pickers and amounts are made of.
    const auto sharedByRows = [](const QString &entity) {
        return entity == QLatin1StringView(TaxRate::entityName)
            || entity == QLatin1StringView(CustomUnit::entityName)
            || entity == QLatin1StringView(Business::entityName);
    };

    Reach reach;
    // Other writers' records, loaded here or not.
    for (const QList<ObjectID> *ids :
        {&changes.merged.inserted, &changes.merged.updated, &changes.merged.deleted}) {
        for (const ObjectID &id : *ids) {
            const QString entity = id.entity() ? id.entity()->name : QString();
            if (entity == line || entity == document || sharedByRows(entity)) {
                reach.order = true;
                reach.everyRow = true;
            }
        }
    }
    for (const QList<Record *> *records : {&changes.inserted, &changes.deleted}) {
        for (const Record *record : *records) {
            const QString &entity = record->entity().name;
            reach.order = reach.order || entity == line || entity == document;
            reach.everyRow = reach.everyRow || entity == document || sharedByRows(entity);
        }
    }
    for (const Record *record : changes.refreshed) {
        const QString &entity = record->entity().name;
        if (entity == line) {
            reach.order = true;
            reach.lines.insert(record);
        } else if (entity == document) {
            reach.order = true;
            reach.everyRow = true;
        }
        reach.everyRow = reach.everyRow || sharedByRows(entity);
    }
    for (const Record *record : changes.updated) {
        const QString &entity = record->entity().name;
        if (entity == line) {
            reach.lines.insert(record);
            reach.order = reach.order || changes.mayHaveChanged(record, placeKeys);
        } else if (entity == document) {
            reach.order = reach.order || changes.mayHaveChanged(record, documentLineKeys);
            reach.everyRow = reach.everyRow || changes.mayHaveChanged(record, documentRowKeys);
        }
        reach.everyRow = reach.everyRow || sharedByRows(entity);
    }
    return reach;
}

LinesSection::LinesSection(
    DocumentSession *session, DocumentsModel *model, FocusRelay *relay, QWidget *parent)
    : QWidget(parent)
    , m_session(session)
    , m_model(model)
    , m_relay(relay)
    , m_columns(new LineColumns(session->document()->taxExempt()))
    , m_rowsLayout(new QVBoxLayout)
{
    setObjectName(QStringLiteral("linesSection"));
    auto *card = new Card(this);
    auto *outer = new QVBoxLayout(this);
    outer->setContentsMargins(0, 0, 0, 0);
    outer->addWidget(card);

    QVBoxLayout *content = card->contentLayout();
    content->setSpacing(0);
    content->addWidget(m_columns);
    content->addSpacing(6);
    auto *divider = new QFrame;
    divider->setFrameShape(QFrame::HLine);
    divider->setFrameShadow(QFrame::Sunken);
    content->addWidget(divider);
    m_rowsLayout->setContentsMargins(0, 0, 0, 0);
    m_rowsLayout->setSpacing(0);
    content->addLayout(m_rowsLayout);
    content->addSpacing(12);

    auto *bar = new QHBoxLayout;
    bar->setContentsMargins(0, 0, 0, 0);
    bar->setSpacing(10);
    m_buttons = {
        barButton(tr("Add Item"), Icons::Symbol::plus,
            withShortcut(tr("Add Item"), QKeySequence(Qt::CTRL | Qt::Key_I)), this),
        barButton(tr("Add from Catalog…"), Icons::Symbol::catalog,
            withShortcut(
                tr("Add Item from Catalog"), QKeySequence(Qt::CTRL | Qt::SHIFT | Qt::Key_K)),
            this),
        barButton(tr("Add Time…"), Icons::Symbol::timer,
            tr("Add tracked time for this client as lines"), this),
        barButton(tr("Add Discount"), Icons::Symbol::tag,
            withShortcut(tr("Add Discount"), QKeySequence(Qt::CTRL | Qt::SHIFT | Qt::Key_D)),
            this),
        barButton(tr("Add Fee"), Icons::Symbol::fee, tr("Add a fee such as shipping"), this),
    };
    for (int i = 0; i < m_buttons.size(); ++i) {
        if (i == int(Button::addDiscount))
            bar->addStretch(1);
        bar->addWidget(m_buttons[i]);
    }
    content->addLayout(bar);
    button(Button::addTime)->setEnabled(false);

    connect(button(Button::addItem), &QToolButton::clicked, this, &LinesSection::addItem);
    connect(button(Button::addFromCatalog), &QToolButton::clicked, this,
        &LinesSection::showCatalogChooser);
    connect(button(Button::addTime), &QToolButton::clicked, this, &LinesSection::addTime);
    connect(button(Button::addDiscount), &QToolButton::clicked, this,
        [this] { m_session->addDiscount(Totals::DiscountKind::percentage); });
    connect(button(Button::addFee), &QToolButton::clicked, this,
        [this] { m_model->tryEdit([this] { m_session->addFee(); }); });
    // Only a new request opens the chooser, and only on screen.
    connect(m_model, &DocumentsModel::catalogRequestChanged, this, [this] {
        if (isVisible())
            showCatalogChooser();
    });
    // Zero: the next turn, once what waits (input, painting) was done.
    m_building.setInterval(0);
    connect(&m_building, &QTimer::timeout, this, &LinesSection::buildMore);
    connect(m_session->context(), &Context::objectsDidChange, this, &LinesSection::follow);
    // The line asked for gets its row and is scrolled to (its focus follows from the relay).
    connect(m_model, &DocumentsModel::focusRequestChanged, this, [this] {
        m_bringIntoView = m_model->focusTarget();
        if (m_nearView)
            place();
    });
    sync(Reach {.order = true, .everyRow = true});
}

// A held section drops out of the holds by itself as it goes.
LinesSection::~LinesSection() = default;

QList<LineRow *> LinesSection::rows() const
{
    QList<LineRow *> ordered;
    for (int i = 0; i < m_rowsLayout->count(); ++i) {
        if (auto *row = qobject_cast<LineRow *>(m_rowsLayout->itemAt(i)->widget()))
            ordered.append(row);
    }
    return ordered;
}

QToolButton *LinesSection::button(Button which) const
{
    return m_buttons.value(int(which));
}

void LinesSection::setTimeSheet(std::unique_ptr<TimeSheet> sheet)
{
    m_timeSheet = std::move(sheet);
    button(Button::addTime)->setEnabled(m_timeSheet != nullptr);
}

void LinesSection::addItem()
{
    LineItem *after = LineRules::referenceLine(m_model->focusedLine());
    LineItem *added = nullptr;
    if (m_model->tryEdit([&] { added = m_session->addLine(after, nullptr); }))
        m_model->focus(added);
}

void LinesSection::showCatalogChooser()
{
    if (m_chooser && m_chooser->isVisible())
        return;
    m_chooser = new CatalogChooser(
        m_session, [this](CatalogItem &item) { choose(item); }, this);
    m_chooser->popUp(*button(Button::addFromCatalog));
}

void LinesSection::choose(CatalogItem &item)
{
    LineItem *line = nullptr;
    const bool added = m_model->tryEdit([&] {
        line = m_session->addLineFrom(
            item, LineRules::referenceLine(m_model->focusedLine()), nullptr);
    });
    if (m_chooser)
        m_chooser->close();
    // The next addition follows the new line; keyboard focus stays where it is.
    if (added)
        m_model->setFocusedLine(line);
}

void LinesSection::addTime()
{
    if (!m_timeSheet)
        return;
    TimeSheetRequest request;
    if (!m_model->tryEdit([&] { request = TimeBilling::request(*m_session, *m_model); }))
        return;
    m_timeSheet->show(request,
        [self = QPointer<LinesSection>(this), request](
            const std::optional<TimeSheetAnswer> &answer) {
            if (!self || !answer)
                return;
            self->m_model->tryEdit(
                [&] { TimeBilling::confirm(*self->m_session, *self->m_model, request, *answer); });
        });
}

QList<LineItem *> LinesSection::shownLines() const
{
    QList<LineItem *> lines;
    for (LineItem *line : m_session->document()->linesInOrder()) {
        if (!line->isDeleted())
            lines.append(line);
    }
    return lines;
}

LineRow *LinesSection::makeRow(LineItem *line)
{
    LineRow *row = newRow(line);
    m_rows.insert(line->uuid(), row);
    return row;
}

LineRow *LinesSection::newRow(LineItem *line)
{
    auto *row = new LineRow(line, m_session, m_model, m_relay, this);
    row->detailsField()->setWidthWait([this](const GrowingTextEdit &field, bool wider) {
        return waitsForWidth(field, wider);
    });
    connect(row->detailsField(), &GrowingTextEdit::widthWaiting, this, &LinesSection::placeLater);
    connect(row, &LineRow::deleteChosen, this, [this, row] { leaveDeletedRows(row); });
    return row;
}

void LinesSection::leaveDeletedRows(const LineRow *row)
{
    const qsizetype first = m_lines.indexOf(row->line());
    QWidget *focus = window()->focusWidget();
    LineRow *holder = rowHolding(focus);
    if (first < 0 || !holder)
        return;
    qsizetype end = first + 1;
    while (end < m_lines.size() && m_lines[end]->parent() == row->line())
        ++end;
    const qsizetype held = m_lines.indexOf(holder->line());
    if (held < first || held >= end)
        return;
    LineRow *neighbour = end < m_lines.size() ? m_rows.value(m_lines[end]->uuid()) : nullptr;
    if (!neighbour && first > 0)
        neighbour = m_rows.value(m_lines[first - 1]->uuid());
    QWidget *to = neighbour ? neighbour->menuButton() : button(Button::addItem);
    // Under a menu, with no event: as it closes, the menu gives the focus, with its event, to
    // where the window's focus is now.
    to->setFocus(QApplication::activePopupWidget() ? Qt::NoFocusReason : Qt::OtherFocusReason);
}

void LinesSection::follow(const ObjectChanges &changes)
{
    const Reach reach = reachOf(changes);
    if (reach.order || reach.everyRow || !reach.lines.isEmpty())
        sync(reach);
}

void LinesSection::sync(const Reach &reach)
{
    QElapsedTimer clock;
    clock.start();
    if (reach.order) {
        m_lines = shownLines();
        if (!m_nearView && m_lines.size() > everyRowLimit) {
            // For good: a document that shrinks again keeps rows near the view only.
            m_nearView = true;
            if (m_building.isActive()) {
                m_building.stop();
                TabOrder::release(*this);
            }
        }
    }
    if (m_nearView) {
        syncNearView(reach);
        return;
    }
    QSet<LineRow *> placed; // made or moved
    bool waiting = false;
    bool reshaped = false;
    if (reach.order) {
        const std::optional<QUuid> wanted = m_model->focusTarget();
        QHash<QUuid, LineRow *> kept;
        int made = 0;
        for (LineItem *line : std::as_const(m_lines)) {
            LineRow *row = m_rows.take(line->uuid());
            if (row && row->line() != line) {
                m_rows.insert(QUuid::createUuid(), row); // goes below with the others
                row = nullptr;
            }
            if (!row) {
                // At least one: a line just added (Return in a title) gets its row at once,
                // however long reading a long document's lines took.
                if (made > 0 && clock.elapsed() >= sliceTime.count() && line->uuid() != wanted) {
                    waiting = true;
                    continue;
                }
                row = newRow(line);
                ++made;
            }
            kept.insert(line->uuid(), row);
        }
        // Rows of lines that went.
        for (LineRow *gone : std::as_const(m_rows)) {
            dropRow(gone);
            reshaped = true;
        }
        m_rows = kept;

        int place = 0;
        for (LineItem *line : std::as_const(m_lines)) {
            LineRow *row = m_rows.value(line->uuid());
            if (!row)
                continue;
            const QLayoutItem *item = m_rowsLayout->itemAt(place);
            if (!item || item->widget() != row) {
                m_rowsLayout->removeWidget(row);
                m_rowsLayout->insertWidget(place, row);
                placed.insert(row);
                reshaped = true;
            }
            ++place;
        }
    }

    // Read only when a row shows its line again.
    std::optional<QList<int32_t>> rates;
    std::optional<UnitLibrary> units;
    const QList<LineItem *> &lines = m_lines;
    for (qsizetype i = 0; i < lines.size(); ++i) {
        LineRow *row = m_rows.value(lines[i]->uuid());
        if (!row)
            continue;
        const bool last = i == lines.size() - 1;
        if (reach.order)
            row->setNumber(i + 1);
        if (reach.everyRow || placed.contains(row) || reach.lines.contains(lines[i])) {
            if (!rates) {
                rates = rateValues(m_session->context());
                units = m_session->units();
            }
            row->setNumber(i + 1);
            row->refresh(*rates, *units, last);
        } else if (reach.order) {
            row->setLast(last);
        }
    }
    if (reach.everyRow)
        m_columns->setExempt(m_session->document()->taxExempt());
    if (!reach.order)
        return;

    const bool finished = !waiting && m_building.isActive();
    if (finished) {
        m_building.stop();
        // Release puts a shown window in order; once is enough for thousands of rows.
        TabOrder::release(*this);
    } else if (reshaped) {
        // A shown window's keeper puts the whole chain in order in the next turn (not while
        // rows are still being made); until then Tab goes through the rows as they show.
        if (window()->isVisible() && !m_building.isActive()) {
            for (LineRow *row : std::as_const(placed))
                chainInPlace(row);
        } else {
            TabOrder::follow(*this);
        }
    }
    if (waiting && !m_building.isActive()) {
        TabOrder::hold(*this);
        m_building.start();
    }
    if (finished)
        emit completed();
}

void LinesSection::chainInPlace(LineRow *row)
{
    // The rows around it; blanks for lines without a row are no stops.
    const auto rowAt = [this](int index) {
        return qobject_cast<LineRow *>(m_rowsLayout->itemAt(index)->widget());
    };
    const int at = m_rowsLayout->indexOf(row);
    QWidget *before = nullptr;
    for (int index = at - 1; index >= 0; --index) {
        if (LineRow *above = rowAt(index)) {
            const QList<QWidget *> aboveStops = TabOrder::stops(*above);
            before = aboveStops.isEmpty() ? nullptr : aboveStops.last();
            break;
        }
    }
    QList<QWidget *> stops = TabOrder::stops(*row);
    QWidget *after = button(Button::addItem);
    for (int index = at + 1; index < m_rowsLayout->count(); ++index) {
        if (LineRow *below = rowAt(index)) {
            const QList<QWidget *> belowStops = TabOrder::stops(*below);
            if (!belowStops.isEmpty())
                after = belowStops.first();
            break;
        }
    }
    stops.append(after);
    TabOrder::chain(before, stops);
}

void LinesSection::buildMore()
{
    if (m_nearView) {
        place();
        return;
    }
    QElapsedTimer clock;
    clock.start();
    // As the last change left them: reading them again at every turn took longer than one.
    const QList<LineItem *> lines = m_lines;
    const QList<int32_t> rates = rateValues(m_session->context());
    const UnitLibrary units = m_session->units();
    int place = 0;
    LineRow *above = nullptr;
    bool waiting = false;
    // Off screen, rows show with the section: nothing is laid out before.
    std::optional<QuietLayout> quiet;
    if (isVisible())
        quiet.emplace(m_rowsLayout);
    for (qsizetype i = 0; i < lines.size(); ++i) {
        LineItem *line = lines[i];
        LineRow *row = m_rows.value(line->uuid());
        // A line gone since has its change waiting already: that shows it.
        if (!row && !line->isDeleted()) {
            if (clock.elapsed() >= sliceTime.count()) {
                waiting = true;
                break;
            }
            row = makeRow(line);
            m_rowsLayout->insertWidget(place, row);
            if (quiet)
                row->show();
            row->setNumber(i + 1);
            row->refresh(rates, units, i == lines.size() - 1);
            // Tab goes through the new row's fields right after the row above; the window's
            // chain is put in order once every row is there.
            const QList<QWidget *> aboveStops
                = above ? TabOrder::stops(*above) : QList<QWidget *>();
            TabOrder::chain(
                aboveStops.isEmpty() ? nullptr : aboveStops.last(), TabOrder::stops(*row));
        }
        if (!row)
            continue;
        above = row;
        ++place;
    }
    if (waiting)
        return;
    m_building.stop();
    // Release puts a shown window in order; once is enough for thousands of rows.
    TabOrder::release(*this);
    if (!window()->isVisible())
        TabOrder::follow(*this);
    emit completed();
}

void LinesSection::syncNearView(const Reach &reach)
{
    if (reach.order) {
        m_index.clear();
        m_index.reserve(m_lines.size());
        for (qsizetype i = 0; i < m_lines.size(); ++i)
            m_index.insert(m_lines[i]->uuid(), i);
        for (auto it = m_rows.begin(); it != m_rows.end();) {
            const qsizetype at = m_index.value(it.key(), -1);
            if (at >= 0 && m_lines[at] == it.value()->line()) {
                ++it;
                continue;
            }
            dropRow(it.value());
            it = m_rows.erase(it);
        }
    }
    std::optional<QList<int32_t>> rates;
    std::optional<UnitLibrary> units;
    for (auto it = m_rows.cbegin(); it != m_rows.cend(); ++it) {
        LineRow *row = it.value();
        const qsizetype at = m_index.value(it.key());
        const bool last = at == m_lines.size() - 1;
        if (reach.order)
            row->setNumber(at + 1);
        if (reach.everyRow || reach.lines.contains(row->line())) {
            if (!rates) {
                rates = rateValues(m_session->context());
                units = m_session->units();
            }
            row->refresh(*rates, *units, last);
        } else if (reach.order) {
            row->setLast(last);
        }
    }
    if (reach.everyRow)
        m_columns->setExempt(m_session->document()->taxExempt());
    if (reach.order)
        place();
}

void LinesSection::placeLater()
{
    if (m_nearView && !m_building.isActive())
        m_building.start();
}

void LinesSection::showEvent(QShowEvent *event)
{
    QWidget::showEvent(event);
    placeLater();
}

bool LinesSection::eventFilter(QObject *watched, QEvent *event)
{
    if (m_scroll && watched == m_scroll->viewport() && event->type() == QEvent::Resize)
        placeLater();
    return QWidget::eventFilter(watched, event);
}

void LinesSection::watchView()
{
    QScrollArea *found = nullptr;
    for (QWidget *widget = parentWidget(); widget && !found; widget = widget->parentWidget()) {
        auto *area = qobject_cast<QScrollArea *>(widget);
        if (area && area->widget() && area->widget()->isAncestorOf(this))
            found = area;
    }
    if (found == m_scroll)
        return;
    if (m_scroll) {
        disconnect(m_scroll->verticalScrollBar(), nullptr, this, nullptr);
        m_scroll->viewport()->removeEventFilter(this);
    }
    m_scroll = found;
    if (!found)
        return;
    connect(found->verticalScrollBar(), &QScrollBar::valueChanged, this, [this](int value) {
        // Scrolled to the end by the user (or a key): it stays there as heights become known.
        if (!m_scrolling)
            m_atEnd = value > 0 && value == m_scroll->verticalScrollBar()->maximum();
        placeLater();
    });
    connect(found->verticalScrollBar(), &QScrollBar::rangeChanged, this, [this](int, int maximum) {
        if (!m_atEnd)
            return;
        const bool scrolling = std::exchange(m_scrolling, true);
        m_scroll->verticalScrollBar()->setValue(maximum);
        m_scrolling = scrolling;
    });
    found->viewport()->installEventFilter(this);
}

int LinesSection::heightOf(qsizetype index) const
{
    return m_heights.value(m_lines[index]->uuid(), m_estimate);
}

QList<int> LinesSection::lineTops() const
{
    QList<int> tops;
    tops.reserve(m_lines.size() + 1);
    int top = 0;
    for (qsizetype i = 0; i < m_lines.size(); ++i) {
        tops.append(top);
        top += heightOf(i);
    }
    tops.append(top);
    return tops;
}

std::pair<int, int> LinesSection::view() const
{
    QWidget *port = m_scroll ? m_scroll->viewport() : window();
    // Before it shows: the top of the lines, as far as a window's height.
    if (!isVisible() || !port)
        return {0, std::max(port ? port->height() : 0, 800)};
    const QWidget *rowsParent = m_rowsLayout->parentWidget();
    const int origin = rowsParent->mapTo(port, m_rowsLayout->geometry().topLeft()).y();
    return {-origin, port->height() - origin};
}

LineRow *LinesSection::rowHolding(const QWidget *widget) const
{
    // Across windows: a row's popup (its menu, a picker's list) belongs to the row.
    for (; widget; widget = widget->parentWidget()) {
        if (const auto *row = qobject_cast<const LineRow *>(widget)) {
            LineRow *held = m_rows.value(row->lineID());
            return held == row ? held : nullptr;
        }
    }
    return nullptr;
}

QSet<qsizetype> LinesSection::keptLines() const
{
    QSet<qsizetype> kept;
    if (m_lines.isEmpty())
        return kept;
    kept.insert(0);
    kept.insert(m_lines.size() - 1);
    const auto keep = [&](const QUuid &line) {
        const qsizetype at = m_index.value(line, -1);
        if (at >= 0)
            kept.insert(at);
    };
    for (const QWidget *widget : std::initializer_list<const QWidget *> {
             QApplication::focusWidget(), window()->focusWidget(), QApplication::activePopupWidget()}) {
        if (const LineRow *row = rowHolding(widget))
            keep(row->lineID());
    }
    for (const LineRow *row : m_rows) {
        if (row->isDropTargeted())
            keep(row->lineID());
    }
    if (const std::optional<QUuid> &target = m_model->focusTarget())
        keep(*target);
    return kept;
}

LineRow *LinesSection::makeRowAt(
    qsizetype index, const QList<int32_t> &rates, const UnitLibrary &units)
{
    LineRow *row = makeRow(m_lines[index]);
    row->setNumber(index + 1);
    row->refresh(rates, units, index == m_lines.size() - 1);
    return row;
}

void LinesSection::dropRow(LineRow *row)
{
    // Laid out at least once: its height is the line's.
    if (row->testAttribute(Qt::WA_Resized) && row->isVisible())
        m_heights.insert(row->lineID(), row->height());
    m_rowsLayout->removeWidget(row);
    row->hide();
    // Possibly the row whose menu deleted its line, so later.
    row->deleteLater();
}

void LinesSection::layOutRows()
{
    QWidget *card = m_rowsLayout->parentWidget();
    QList<QWidget *> sequence;
    qsizetype used = 0;
    int blank = 0;
    const auto addBlank = [&] {
        if (blank <= 0)
            return;
        if (used == m_blanks.size()) {
            auto *filler = new QWidget(card);
            filler->setObjectName(QStringLiteral("linesBlank"));
            filler->setFocusPolicy(Qt::NoFocus);
            m_blanks.append(filler);
        }
        QWidget *filler = m_blanks[used++];
        if (filler->minimumHeight() != blank || filler->maximumHeight() != blank)
            filler->setFixedHeight(blank);
        sequence.append(filler);
        blank = 0;
    };
    for (qsizetype i = 0; i < m_lines.size(); ++i) {
        if (LineRow *row = m_rows.value(m_lines[i]->uuid())) {
            addBlank();
            sequence.append(row);
        } else {
            blank += heightOf(i);
        }
    }
    addBlank();
    bool same = m_rowsLayout->count() == sequence.size();
    for (qsizetype i = 0; same && i < sequence.size(); ++i)
        same = m_rowsLayout->itemAt(int(i))->widget() == sequence[i];
    if (!same) {
        while (QLayoutItem *item = m_rowsLayout->takeAt(0))
            delete item;
        for (QWidget *widget : std::as_const(sequence))
            m_rowsLayout->addWidget(widget);
    }
    for (qsizetype i = used; i < m_blanks.size(); ++i)
        m_blanks[i]->hide();
    for (QWidget *widget : std::as_const(sequence)) {
        if (widget->isHidden())
            widget->show();
    }
}

void LinesSection::place()
{
    if (!m_nearView)
        return;
    watchView();
    QElapsedTimer clock;
    clock.start();
    // The line at the top of the view stays where it shows (the end, at the end) while the
    // heights of the lines above it become known.
    QScrollBar *bar = m_scroll && isVisible() ? m_scroll->verticalScrollBar() : nullptr;
    const bool atEnd = bar && m_atEnd;
    const QList<int> topsBefore = bar ? lineTops() : QList<int>();
    bool waiting = false;
    const bool rewrapped = catchUpWidths(waiting);
    // What the rows laid out since measure, their new heights laid out first; a description
    // wraps only once its row has a width.
    if (isVisible())
        QApplication::sendPostedEvents(nullptr, QEvent::LayoutRequest);
    bool remeasured = false;
    bool unsettled = false;
    for (const LineRow *row : std::as_const(m_rows)) {
        if (!row->isVisible())
            continue;
        if (!row->testAttribute(Qt::WA_Resized)) {
            unsettled = true;
            continue;
        }
        const auto found = m_heights.constFind(row->lineID());
        if (found == m_heights.cend() || *found != row->height()) {
            m_heights.insert(row->lineID(), row->height());
            remeasured = true;
        }
    }
    // Once, from the first rows once their heights settled: a guess changing later would move
    // every line without a row.
    if (!m_estimated && !remeasured && !unsettled && !m_heights.isEmpty()) {
        qint64 sum = 0;
        for (const int height : std::as_const(m_heights))
            sum += height;
        m_estimate = std::max(1, int(sum / m_heights.size()));
        m_estimated = true;
        remeasured = true;
    }

    // Read again only when a height changed: a scroll's turn reads them once.
    const QList<int> tops = bar && !remeasured ? topsBefore : lineTops();
    const qsizetype count = m_lines.size();
    // The lines reaching into [from, to).
    const auto within = [&](int from, int to) -> std::pair<qsizetype, qsizetype> {
        const auto begin = tops.cbegin();
        const auto end = tops.cbegin() + count;
        const qsizetype first = std::max<qsizetype>(0, std::upper_bound(begin, end, from) - begin - 1);
        const qsizetype last = std::lower_bound(begin, end, to) - begin;
        return {first, std::max(first, last)};
    };
    const auto [top, bottom] = view();
    // A view's height each side: a page down or up finds its rows made.
    const int margin = std::max(bottom - top, 400);
    const auto shown = within(top, bottom);
    const auto near = within(top - margin, bottom + margin);
    const auto kept = within(top - 2 * margin, bottom + 2 * margin);
    const QSet<qsizetype> stay = keptLines();

    std::optional<QList<int32_t>> rates;
    std::optional<UnitLibrary> units;
    QList<LineRow *> made;
    // The view's rows first, then below it, then above it nearest first.
    const auto make = [&](qsizetype index, bool always) {
        if (index < 0 || index >= count || m_rows.contains(m_lines[index]->uuid()))
            return true;
        if (!always && !made.isEmpty() && clock.elapsed() >= sliceTime.count()) {
            waiting = true;
            return false;
        }
        if (!rates) {
            rates = rateValues(m_session->context());
            units = m_session->units();
        }
        made.append(makeRowAt(index, *rates, *units));
        return true;
    };
    for (const qsizetype index : stay)
        make(index, true);
    // Off screen only those: the view's rows come in the first turn on screen, so that opening a
    // long document doesn't make them in the same turn as the rest of its editor.
    const bool onScreen = isVisible();
    for (qsizetype i = shown.first; i < shown.second && onScreen && make(i, false); ++i) { }
    for (qsizetype i = shown.second; i < near.second && onScreen && !waiting && make(i, false);
         ++i) { }
    for (qsizetype i = shown.first - 1; i >= near.first && onScreen && !waiting && make(i, false);
         --i) { }

    for (auto it = m_rows.begin(); it != m_rows.end();) {
        const qsizetype at = m_index.value(it.key(), -1);
        // Off screen, where the view will be isn't known: rows stay until it shows.
        if (!onScreen || (at >= kept.first && at < kept.second) || stay.contains(at)) {
            ++it;
            continue;
        }
        dropRow(it.value());
        it = m_rows.erase(it);
    }
    {
        // Laid out once, in the next turn, rather than for each row that shows.
        std::optional<QuietLayout> quiet;
        if (isVisible() && !made.isEmpty())
            quiet.emplace(m_rowsLayout);
        layOutRows();
    }
    if (bar && remeasured && count > 0) {
        const qsizetype anchor = std::clamp<qsizetype>(
            std::upper_bound(topsBefore.cbegin(), topsBefore.cbegin() + count, top)
                - topsBefore.cbegin() - 1,
            0, count - 1);
        const int moved = tops[anchor] - topsBefore[anchor];
        if (atEnd || moved != 0) {
            // The new heights first, so that the scroll bar's range has room.
            QApplication::sendPostedEvents(nullptr, QEvent::LayoutRequest);
            const bool scrolling = std::exchange(m_scrolling, true);
            bar->setValue(atEnd ? bar->maximum() : bar->value() + moved);
            m_scrolling = scrolling;
        }
    }
    // A hidden window's keeper chains it as it shows.
    if (window()->isVisible()) {
        for (LineRow *row : std::as_const(made))
            chainInPlace(row);
    }

    // Until its row and those above it have their heights.
    if (m_bringIntoView && m_rows.contains(*m_bringIntoView) && isVisible()) {
        scrollToLine(m_index.value(*m_bringIntoView));
        if (!remeasured && !unsettled && made.isEmpty())
            m_bringIntoView.reset();
    }

    // A few more turns while the rows just laid out settle their heights.
    m_settling = remeasured || unsettled || rewrapped || !made.isEmpty() ? m_settling + 1 : 0;
    if (waiting || (m_settling > 0 && m_settling < 20)) {
        m_building.start();
    } else if (m_building.isActive()) {
        m_building.stop();
        emit completed();
    }
}

bool LinesSection::waitsForWidth(const QWidget &field, bool wider) const
{
    if (!m_nearView || !isVisible())
        return false;
    const QWidget *port = m_scroll ? m_scroll->viewport() : window();
    const int top = field.mapTo(port, QPoint()).y();
    // Rows below the view come into it as those in it grow shorter.
    const int bottom = port->height() + (wider ? port->height() : 0);
    return top + field.height() <= 0 || top >= bottom;
}

bool LinesSection::catchUpWidths(bool &waiting)
{
    const QWidget *port = m_scroll ? m_scroll->viewport() : window();
    // Nearest the view first; those in it at once, the others within a slice.
    QList<std::pair<int, GrowingTextEdit *>> behind;
    for (const LineRow *row : std::as_const(m_rows)) {
        GrowingTextEdit *field = row->detailsField();
        if (!field->isBehindWidth())
            continue;
        const int top = field->mapTo(port, QPoint()).y();
        const int distance = top >= port->height() ? top - port->height()
            : std::max(0, -(top + field->height()));
        behind.append({distance, field});
    }
    std::sort(behind.begin(), behind.end(),
        [](const auto &one, const auto &other) { return one.first < other.first; });
    QElapsedTimer clock;
    clock.start();
    for (const auto &[distance, field] : std::as_const(behind)) {
        if (distance > 0 && clock.elapsed() >= widthSliceTime.count()) {
            waiting = true;
            break;
        }
        field->catchUpWidth();
    }
    return !behind.isEmpty();
}

void LinesSection::scrollToLine(qsizetype index)
{
    if (!m_scroll || !m_scroll->widget() || index < 0 || index >= m_lines.size())
        return;
    // The rows' and blanks' heights as they are now, and the scroll range with them.
    QApplication::sendPostedEvents(nullptr, QEvent::LayoutRequest);
    const QList<int> tops = lineTops();
    const QWidget *rowsParent = m_rowsLayout->parentWidget();
    const int origin
        = rowsParent->mapTo(m_scroll->widget(), m_rowsLayout->geometry().topLeft()).y();
    const int top = origin + tops[index];
    const int bottom = origin + tops[index + 1];
    QScrollBar *bar = m_scroll->verticalScrollBar();
    const int height = m_scroll->viewport()->height();
    const bool scrolling = std::exchange(m_scrolling, true);
    if (top < bar->value())
        bar->setValue(top);
    else if (bottom > bar->value() + height)
        bar->setValue(std::min(top, bottom - height));
    m_scrolling = scrolling;
    m_atEnd = false;
}

bool LinesSection::focusNextPrevChild(bool next)
{
    QWidget *focused = QApplication::focusWidget();
    LineRow *from = m_nearView ? rowHolding(focused) : nullptr;
    const qsizetype at = from ? m_index.value(from->lineID(), -1) : -1;
    const qsizetype to = next ? at + 1 : at - 1;
    if (at < 0 || to < 0 || to >= m_lines.size() || m_rows.contains(m_lines[to]->uuid()))
        return QWidget::focusNextPrevChild(next);
    // Only when Tab leaves the row: from its last control, or back from its first.
    const auto reachable = [](LineRow &row) {
        QList<QWidget *> stops;
        for (QWidget *stop : TabOrder::stops(row)) {
            if (stop->isVisibleTo(&row) && stop->isEnabled())
                stops.append(stop);
        }
        return stops;
    };
    const QList<QWidget *> fromStops = reachable(*from);
    QWidget *edge = fromStops.isEmpty() ? nullptr : next ? fromStops.last() : fromStops.first();
    if (!edge || (edge != focused && !edge->isAncestorOf(focused)))
        return QWidget::focusNextPrevChild(next);

    // The next line's row, made now: Tab never skips a line nor leaves the lines early.
    LineRow *row = makeRowAt(to, rateValues(m_session->context()), m_session->units());
    {
        std::optional<QuietLayout> quiet;
        if (isVisible())
            quiet.emplace(m_rowsLayout);
        layOutRows();
    }
    chainInPlace(row);
    scrollToLine(to);
    const QList<QWidget *> toStops = reachable(*row);
    if (toStops.isEmpty())
        return QWidget::focusNextPrevChild(next);
    (next ? toStops.first() : toStops.last())
        ->setFocus(next ? Qt::TabFocusReason : Qt::BacktabFocusReason);
    m_bringIntoView = row->lineID();
    placeLater();
    return true;
}

#include "moc_LinesSection.cpp"
