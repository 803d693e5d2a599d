/*
 * Draws the time entries as a table and passes what the user does with them to the tracker. The
 * selection belongs to the tracker and is held as IDs: TableSelection reads and writes it through
 * the access functions, and it is shown again when the tracker's selection changes or the model is
 * reset. It can include entries the model doesn't list, so activating and removing first narrow it
 * with listedSelection(). The cells are painted by a delegate that takes tone and caption from the
 * model's roles.
 */
#include "ui/views/time/TimeTable.h"

#include "ui/models/time/TimeTableModel.h"
#include "ui/models/time/TimeTracker.h"
#include "ui/views/documents/ListCells.h"
#include "ui/views/widgets/Appearance.h"
#include "ui/views/widgets/ColumnWidths.h"
#include "ui/views/widgets/TableSelection.h"

#include <QHeaderView>
#include <QMenu>
#include <QPainter>

#include <vector>

namespace {

// Cells coloured by their tone; the client over its project, the note on up to two lines.
class TimeCellDelegate : public ListCellDelegate
{
public:
    using ListCellDelegate::ListCellDelegate;

    // The background goes first, as the text is drawn over it. A client with a caption and a note
    // have layouts of their own; the other cells, and a client without a caption, are a single
    // line.
    void paint(QPainter *painter, const QStyleOptionViewItem &option,
        const QModelIndex &index) const override
    {
        paintBackground(painter, option, index);
        const QRect area = option.rect.adjusted(cellInset, 0, -cellInset, 0);
        const QString text = index.data(Qt::DisplayRole).toString();
        const QColor color = colour(option, index);
        const auto alignment
            = index.data(Qt::TextAlignmentRole).value<Qt::Alignment>() & Qt::AlignHorizontal_Mask;
        if (index.column() == TimeTableModel::client) {
            const QString caption = index.data(TimeTableModel::captionRole).toString();
            const QFontMetrics metrics(option.font);
            if (caption.isEmpty()) {
                drawLine(painter, area, alignment, text, option.font, color);
                return;
            }
            const QFont small = Appearance::captionFont(option.font);
            // Name, gap and caption are centred as one block. In a cell 44 high, a name of 16, a
            // gap of 2 and a caption of 13 make 31, so the block starts 13 / 2 = 6 below the top.
            const int height = metrics.height() + lineSpacing + QFontMetrics(small).height();
            const int top = area.top() + (area.height() - height) / 2;
            drawLine(painter, QRect(area.left(), top, area.width(), metrics.height()), alignment,
                text, option.font, color);
            drawLine(painter,
                QRect(area.left(), top + metrics.height() + lineSpacing, area.width(),
                    QFontMetrics(small).height()),
                alignment, caption, small, secondaryColor(option));
            return;
        }
        if (index.column() == TimeTableModel::note) {
            // The painter is shared with the cells drawn next, so the font and pen set here must
            // not stay on it.
            painter->save();
            painter->setFont(option.font);
            painter->setPen(color);
            const QFontMetrics metrics(option.font);
            // Two lines at most; the second ends in "…" when the note goes on.
            QString shown = text;
            // Measures the note as wrapped to the cell's width; more than two line spacings means
            // it needs a third line.
            const QRect bounds = metrics.boundingRect(
                area, Qt::TextWordWrap | Qt::AlignLeft | Qt::AlignVCenter, shown);
            if (bounds.height() > 2 * metrics.lineSpacing()) {
                // The note is cut as one long line of nearly two cell widths, 392 for a cell 200
                // wide, and drawText() then wraps it. simplified() turns line breaks into spaces,
                // which would otherwise start new lines of their own.
                shown = metrics.elidedText(text.simplified(), Qt::ElideRight, 2 * area.width() - 8);
            }
            painter->drawText(area, Qt::TextWordWrap | Qt::AlignLeft | Qt::AlignVCenter, shown);
            painter->restore();
            return;
        }
        drawLine(painter, area, alignment, text, option.font, color);
    }

private:
    // Selection comes before tone, because the tints are meant for the normal background and not
    // the highlight. The primary tone uses the palette's text colour.
    [[nodiscard]] static QColor colour(const QStyleOptionViewItem &option, const QModelIndex &index)
    {
        const QPalette &palette = option.palette;
        if (isSelected(option))
            return palette.color(QPalette::HighlightedText);
        switch (TimeTableModel::Tone(index.data(TimeTableModel::toneRole).toInt())) {
        case TimeTableModel::Tone::running:
            return Appearance::tint(Appearance::Tint::red, palette);
        case TimeTableModel::Tone::billed:
            return Appearance::tint(Appearance::Tint::green, palette);
        case TimeTableModel::Tone::secondary:
            return secondaryColor(option);
        case TimeTableModel::Tone::primary:
            break;
        }
        return palette.color(QPalette::Text);
    }
};

} // namespace

TimeTable::TimeTable(TimeTracker *tracker, TimeTableModel *model, QWidget *parent)
    : QTableView(parent)
    , m_tracker(tracker)
    , m_model(model)
{
    setObjectName(QStringLiteral("timeTable"));
    setAccessibleName(tr("Time Entries"));
    setModel(model);
    // A view doesn't own its delegate, so the table is made its parent.
    setItemDelegate(new TimeCellDelegate(this));
    ListCellDelegate::setUpTable(this, rowHeight);
    std::vector<ColumnWidth> widths;
    for (const TimeTableModel::ColumnSpec &column : TimeTableModel::columns)
        widths.push_back({column.minimum, column.ideal});
    ColumnWidths::apply(horizontalHeader(), widths, TimeTableModel::note);

    // Rows are translated to IDs and back on each call, as an entry's row can change when the
    // model is reset.
    TableSelection::Access access;
    access.uuid = [this](int row) {
        return m_model->uuid(row);
    };
    access.row = [this](const QUuid &uuid) {
        return m_model->row(uuid);
    };
    access.selection = [this] {
        return m_tracker->selection();
    };
    access.setSelection = [this](const QSet<QUuid> &ids) {
        m_tracker->setSelection(ids);
    };
    access.activate = [this] {
        edit(listedSelection());
    };
    access.remove = [this] {
        deleteListedSelection();
    };
    access.menu = [this](int row) {
        return menu(row);
    };
    m_selection = new TableSelection(this, access);
    // A reset makes the view drop its own selection while the tracker keeps the IDs, so both
    // signals have to restore it.
    connect(m_tracker, &TimeTracker::selectionChanged, m_selection, &TableSelection::showInTable);
    connect(
        m_model, &QAbstractItemModel::modelReset, m_selection, &TableSelection::showInTableInPlace);
    // Shows a selection the tracker already had before the table was built, which no signal would
    // announce.
    m_selection->showInTableInPlace();
}

// Null when the click concerns no rows. The actions copy the IDs, so they apply to the entries
// clicked even if the selection changes while the menu is open.
QMenu *TimeTable::menu(int row)
{
    const QSet<QUuid> ids = m_selection->clickedRows(row);
    if (ids.isEmpty())
        return nullptr;
    auto *menu = new QMenu(this);
    if (ids.size() == 1) {
        menu->addAction(tr("Edit…"), this, [this, ids] { edit(ids); });
    }
    menu->addAction(tr("Create Invoice…"), this, [this, ids] {
        // invoiceSelection() takes no IDs, so the clicked entries have to become the selection
        // first.
        m_tracker->setSelection(ids);
        m_tracker->invoiceSelection();
    });
    menu->addSeparator();
    menu->addAction(ids.size() == 1 ? tr("Delete") : tr("Delete %1").arg(ids.size()), this,
        [this, ids] { m_tracker->deleteEntries(ids); });
    return menu;
}

// With A, B and C selected and B not in the table, the result is A and C; row() is negative for an
// ID the model doesn't list.
QSet<QUuid> TimeTable::listedSelection() const
{
    QSet<QUuid> listed;
    for (const QUuid &id : m_tracker->selection()) {
        if (m_model->row(id) >= 0)
            listed.insert(id);
    }
    return listed;
}

// Keeps entries the user can't see in the table from being deleted along with the listed ones.
// False means there was nothing to hand to the tracker.
bool TimeTable::deleteListedSelection()
{
    const QSet<QUuid> listed = listedSelection();
    if (listed.isEmpty())
        return false;
    m_tracker->deleteEntries(listed);
    return true;
}

// Walks the rows because a QSet has no fixed order: with IDs at rows 5 and 2, row 2 opens. If none
// of the IDs is listed, nothing happens.
void TimeTable::edit(const QSet<QUuid> &ids)
{
    // The first in the table's order, so the same entry opens every time.
    for (int row = 0; row < m_model->rowCount(); ++row) {
        if (ids.contains(m_model->uuid(row))) {
            m_tracker->edit(m_model->uuid(row));
            return;
        }
    }
}

#include "moc_TimeTable.cpp"
