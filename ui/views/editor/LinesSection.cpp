#include "ui/views/editor/LinesSection.h"

#include "ui/views/editor/CatalogChooser.h"
#include "ui/views/editor/FocusRelay.h"
#include "ui/views/editor/LineColumns.h"
#include "ui/views/editor/LineRow.h"
#include "ui/views/editor/LineRules.h"
#include "ui/views/editor/TimeBilling.h"
#include "ui/views/editor/TimeSheet.h"
#include "ui/views/widgets/Card.h"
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

#include <QElapsedTimer>
#include <QSet>
#include <QFrame>
#include <QHBoxLayout>
#include <QKeySequence>
#include <QLayout>
#include <QToolButton>
#include <QVBoxLayout>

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
    auto *row = new LineRow(line, m_session, m_model, m_relay, this);
    m_rows.insert(line->uuid(), row);
    return row;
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
    QSet<LineRow *> placed; // made or moved
    bool waiting = false;
    bool reshaped = false;
    if (reach.order) {
        m_lines = shownLines();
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
                row = new LineRow(line, m_session, m_model, m_relay, this);
                ++made;
            }
            kept.insert(line->uuid(), row);
        }
        // Rows of lines that went: possibly the row whose menu deleted its line, so later.
        for (LineRow *gone : std::as_const(m_rows)) {
            m_rowsLayout->removeWidget(gone);
            gone->hide();
            gone->deleteLater();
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
    const int at = m_rowsLayout->indexOf(row);
    QWidget *before = nullptr;
    if (at > 0) {
        if (QWidget *above = m_rowsLayout->itemAt(at - 1)->widget()) {
            const QList<QWidget *> aboveStops = TabOrder::stops(*above);
            before = aboveStops.isEmpty() ? nullptr : aboveStops.last();
        }
    }
    QList<QWidget *> stops = TabOrder::stops(*row);
    QWidget *after = button(Button::addItem);
    if (at + 1 < m_rowsLayout->count()) {
        if (QWidget *below = m_rowsLayout->itemAt(at + 1)->widget()) {
            const QList<QWidget *> belowStops = TabOrder::stops(*below);
            if (!belowStops.isEmpty())
                after = belowStops.first();
        }
    }
    stops.append(after);
    TabOrder::chain(before, stops);
}

void LinesSection::buildMore()
{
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

#include "moc_LinesSection.cpp"
