/*
 * Builds the sheet that previews a client file before its import: a list of columns with a field
 * menu each, a table of the resulting rows, counts, and the Import and Cancel buttons. The
 * controls write into the session or the model and change no display of their own; the signals of
 * those two call the show methods, which read the state back into the widgets. Column entries are
 * made in batches and table rows are measured only as they come into view, so a large file doesn't
 * hold up the window. The make methods must all have run before the first show method, because
 * they create the widgets it fills.
 */
#include "ui/views/clients/ClientImportSheet.h"

#include "ui/views/widgets/Appearance.h"
#include "ui/views/widgets/RowNames.h"

#include "ui/models/clients/ClientImportRowsModel.h"
#include "ui/models/clients/ClientImportSession.h"
#include "ui/models/clients/ClientsModel.h"

#include "core/clientimport/ClientField.h"
#include "core/values/PlainText.h"

#include <QCheckBox>
#include <QComboBox>
#include <QEvent>
#include <QFrame>
#include <QGraphicsOpacityEffect>
#include <QHBoxLayout>
#include <QHeaderView>
#include <QLabel>
#include <QPainter>
#include <QPainterPath>
#include <QProgressBar>
#include <QPushButton>
#include <QScrollArea>
#include <QScrollBar>
#include <QSet>
#include <QStyledItemDelegate>
#include <QTableView>
#include <QTextLayout>
#include <QTimer>
#include <QVBoxLayout>
#include <QVarLengthArray>

#include <algorithm>

namespace {

// Headings that read alike share this: trimmed and case-folded, which matches comparing them
// without regard to case.
QString alikeKey(const QString &heading)
{
    // " E-Mail " and "e-mail" both give "e-mail", so the two count as one heading.
    return heading.trimmed().toCaseFolded();
}

// qHash(alikeKey(heading)), the key made only for a heading beyond ASCII: a file may have tens
// of thousands of headings, and making each key took longer than a turn.
size_t alikeHash(const QString &heading)
{
    // The result must equal the hash of the full key, not merely be consistent among ASCII
    // headings: a heading with the Kelvin sign folds to a plain k and is alike to an ASCII one, so
    // both ways of hashing have to meet at the same number.
    const QStringView trimmed = QStringView(heading).trimmed();
    QVarLengthArray<char16_t, 64> folded;
    for (const QChar c : trimmed) {
        const char16_t unit = c.unicode();
        // One unit beyond ASCII gives up the short way, since folding such text needs the full
        // Unicode rules.
        if (unit >= 0x80)
            return qHash(alikeKey(heading));
        // Only A to Z change under case folding within ASCII, so " E-Mail" is hashed as "e-mail"
        // without making a string on the heap for up to 64 units.
        folded.append(unit >= u'A' && unit <= u'Z' ? char16_t(unit - u'A' + u'a') : unit);
    }
    return qHash(QStringView(folded.data(), folded.size()));
}

using Mark = ClientImportRowsModel::Mark;

// In logical pixels, shared by the delegate and the count symbols; the width of the status column,
// 22, is this plus 4 on each side.
constexpr int symbolSize = 14;
// sizeHint reserves this many lines for a long note and drawNote paints two, so the two have to
// change together.
constexpr int noteLines = 2;
// A column entry's heading and sample show at most this many characters: a label lays out
// all of its text, and a cell may hold a megabyte.
constexpr qsizetype shownCharacters = 200;

QString shownPart(const QString &text)
{
    if (text.size() <= shownCharacters)
        return text;
    qsizetype end = shownCharacters;
    // A cut between the halves of a surrogate pair would leave a broken character. If the unit at
    // index 199 is a first half, 199 units are kept instead of 200; the ellipsis comes on top.
    if (text.at(end - 1).isHighSurrogate())
        --end;
    return text.left(end) + QChar(0x2026);
}
QColor markColor(Mark mark, const QPalette &palette)
{
    switch (mark) {
    case Mark::newClient:
        return Appearance::tint(Appearance::Tint::green, palette);
    case Mark::warning:
        return Appearance::tint(Appearance::Tint::orange, palette);
    case Mark::duplicate:
        return Appearance::secondaryTextColor(palette);
    // Falls through to the fainter colour below, which is also the answer for a value outside the
    // enumeration, such as one cast from a role's number.
    case Mark::empty:
        break;
    }
    // Tertiary: fainter than secondary text.
    QColor tertiary = Appearance::secondaryTextColor(palette);
    // Scales the alpha the secondary colour already has rather than setting it, so the result is
    // fainter than secondary text even when that is itself translucent.
    tertiary.setAlphaF(tertiary.alphaF() * 0.55f);
    return tertiary;
}

// A filled circle with a plus, an equals or a minus sign, or a filled triangle with an
// exclamation mark, in `color`; the sign is cut out in the window's colour.
void paintMark(QPainter &painter, const QRectF &box, Mark mark, const QColor &color,
    const QColor &sign)
{
    painter.save();
    painter.setRenderHint(QPainter::Antialiasing);
    painter.setPen(Qt::NoPen);
    painter.setBrush(color);
    // Every measure is a share of the box's width, so the sign keeps its proportions at any size:
    // in a box 14 wide the strokes are 1.82 wide and a plus reaches 3.5 from the centre each way.
    const qreal s = box.width();
    const QPointF c = box.center();
    QPen pen(sign, s * 0.13, Qt::SolidLine, Qt::RoundCap);
    if (mark == Mark::warning) {
        QPainterPath triangle;
        triangle.moveTo(c.x(), box.top() + s * 0.05);
        triangle.lineTo(box.right(), box.bottom() - s * 0.05);
        triangle.lineTo(box.left(), box.bottom() - s * 0.05);
        triangle.closeSubpath();
        painter.drawPath(triangle);
        painter.setPen(pen);
        painter.drawLine(QPointF(c.x(), box.top() + s * 0.38), QPointF(c.x(), box.top() + s * 0.64));
        // A point drawn with a round-capped pen is a dot as wide as the stroke, which makes the
        // foot of the exclamation mark.
        painter.drawPoint(QPointF(c.x(), box.top() + s * 0.8));
    } else {
        painter.drawEllipse(box);
        painter.setPen(pen);
        const qreal half = s * 0.25;
        if (mark == Mark::newClient) {
            painter.drawLine(QPointF(c.x() - half, c.y()), QPointF(c.x() + half, c.y()));
            painter.drawLine(QPointF(c.x(), c.y() - half), QPointF(c.x(), c.y() + half));
        } else if (mark == Mark::duplicate) {
            const qreal gap = s * 0.11;
            painter.drawLine(QPointF(c.x() - half, c.y() - gap), QPointF(c.x() + half, c.y() - gap));
            painter.drawLine(QPointF(c.x() - half, c.y() + gap), QPointF(c.x() + half, c.y() + gap));
        } else {
            painter.drawLine(QPointF(c.x() - half, c.y()), QPointF(c.x() + half, c.y()));
        }
    }
    painter.restore();
}

QPixmap markPixmap(Mark mark, const QWidget &widget)
{
    // The pixmap is made in device pixels and then told its ratio, so painting goes on in logical
    // units: at a ratio of 2 it holds 28 by 28 pixels but is drawn on as 14 by 14. Without this
    // the symbols would be blurred on a dense screen.
    const qreal ratio = widget.devicePixelRatioF();
    QPixmap pixmap(QSize(symbolSize, symbolSize) * ratio);
    pixmap.setDevicePixelRatio(ratio);
    pixmap.fill(Qt::transparent);
    QPainter painter(&pixmap);
    // Inset by half a unit on each side, so that the smoothed edge of the shape isn't cut off at
    // the pixmap's border.
    paintMark(painter, QRectF(0.5, 0.5, symbolSize - 1, symbolSize - 1), mark,
        markColor(mark, widget.palette()), widget.palette().color(QPalette::Base));
    return pixmap;
}

// The captions of the two panes: body text, semibold.
QFont headlineFont(QFont font)
{
    font.setWeight(QFont::DemiBold);
    return font;
}

QFrame *divider(Qt::Orientation orientation, QWidget *parent)
{
    auto *line = new QFrame(parent);
    line->setFrameShape(orientation == Qt::Horizontal ? QFrame::HLine : QFrame::VLine);
    line->setFrameShadow(QFrame::Sunken);
    return line;
}

// Draws the preview's cells: the status symbol, the name with its contact and note under it,
// and the other texts, dimmed for rows that won't become new clients.
class PreviewDelegate final : public QStyledItemDelegate
{
public:
    // The table is the delegate's parent and owns it; sizeHint also asks it for the current column
    // widths.
    explicit PreviewDelegate(QTableView *table)
        : QStyledItemDelegate(table)
        , m_table(table)
    { }

    void paint(QPainter *painter, const QStyleOptionViewItem &option,
        const QModelIndex &index) const override
    {
        // The style draws the cell with its text taken out, which leaves the background,
        // alternating colours included; the texts are then painted over it by hand, since one cell
        // can hold three kinds of line.
        QStyleOptionViewItem base = option;
        initStyleOption(&base, index);
        base.text.clear();
        const QWidget *widget = option.widget;
        widget->style()->drawControl(QStyle::CE_ItemViewItem, &base, painter, widget);

        const bool isNew = index.data(ClientImportRowsModel::isNewRole).toBool();
        const QColor primary = option.palette.color(QPalette::Text);
        const QColor secondary = Appearance::secondaryTextColor(option.palette);
        // The insets matter to sizeHint: 4 at the left and right are the 8 it takes off the column
        // width, and 3 at the top and bottom are 6 of the 7 it adds to the line height.
        const QRect area = option.rect.adjusted(4, 3, -4, -3);
        painter->save();
        switch (index.column()) {
        case ClientImportRowsModel::status: {
            const auto mark = Mark(index.data(ClientImportRowsModel::markRole).toInt());
            QRectF box(0, 0, symbolSize, symbolSize);
            box.moveCenter(QRectF(option.rect).center());
            // Centred across the column but pinned near the top, so the symbol stays beside the
            // name when contact and note lines make the row taller.
            box.moveTop(option.rect.top() + 4);
            paintMark(*painter, box, mark, markColor(mark, option.palette),
                option.palette.color(QPalette::Base));
            break;
        }
        case ClientImportRowsModel::name: {
            int top = area.top();
            painter->setFont(option.font);
            painter->setPen(isNew ? primary : secondary);
            const QFontMetrics body(option.font);
            painter->drawText(QRect(area.left(), top, area.width(), body.height()),
                Qt::AlignLeft | Qt::AlignVCenter,
                body.elidedText(index.data().toString(), Qt::ElideRight, area.width()));
            // The single unit between the name and the small lines is the last of the 7 that
            // sizeHint adds.
            top += body.height() + 1;
            const QFont caption = Appearance::captionFont(option.font);
            const QFontMetrics small(caption);
            painter->setFont(caption);
            const QString contact = index.data(ClientImportRowsModel::contactRole).toString();
            if (!contact.isEmpty()) {
                painter->setPen(secondary);
                painter->drawText(QRect(area.left(), top, area.width(), small.height()),
                    Qt::AlignLeft | Qt::AlignVCenter,
                    small.elidedText(contact, Qt::ElideRight, area.width()));
                top += small.height();
            }
            const QString note = index.data(ClientImportRowsModel::noteRole).toString();
            if (!note.isEmpty()) {
                // A note stands out in orange only on a row that becomes a new client; on a row
                // left out it is dimmed with the rest.
                painter->setPen(isNew ? Appearance::tint(Appearance::Tint::orange, option.palette)
                                      : secondary);
                drawNote(*painter, note, caption, QPointF(area.left(), top), area.width());
            }
            break;
        }
        default: {
            painter->setFont(option.font);
            // Among the columns handled here only the email of a new client has the primary
            // colour; the remaining texts are secondary in every row.
            painter->setPen(index.column() == ClientImportRowsModel::email && isNew ? primary
                                                                                     : secondary);
            const QFontMetrics body(option.font);
            painter->drawText(QRect(area.left(), area.top(), area.width(), body.height()),
                Qt::AlignLeft | Qt::AlignVCenter,
                body.elidedText(index.data().toString(), Qt::ElideRight, area.width()));
        }
        }
        painter->restore();
    }

    // Worked out from line heights alone, so that a long file sizes its rows quickly.
    // Every cell of a row answers the height of its Name cell, whichever columns the table asks.
    QSize sizeHint(const QStyleOptionViewItem &option, const QModelIndex &index) const override
    {
        // The height depends on the Name column's width and texts even when another cell is asked.
        // With a body line of 16, a small line of 13, a contact and a note 300 wide in a column of
        // 200, the note exceeds the 192 available and takes two lines: 16 + 7 + 13 + 26 = 62.
        const QModelIndex name = index.siblingAtColumn(ClientImportRowsModel::name);
        const QFontMetrics body(option.font);
        const QFontMetrics small(Appearance::captionFont(option.font));
        int height = body.height() + 7;
        if (!name.data(ClientImportRowsModel::contactRole).toString().isEmpty())
            height += small.height();
        const QString note = name.data(ClientImportRowsModel::noteRole).toString();
        if (!note.isEmpty()) {
            // At least 1, so a column narrower than the insets still gives a usable width.
            const int width = std::max(m_table->columnWidth(ClientImportRowsModel::name) - 8, 1);
            height += small.height() * (small.horizontalAdvance(note) > width ? noteLines : 1);
        }
        return {m_table->columnWidth(index.column()), height};
    }

private:
    // At most two lines, the second cut with an ellipsis; the full note is the cell's help.
    static void drawNote(
        QPainter &painter, const QString &note, const QFont &font, QPointF at, int width)
    {
        // The second line is painted with the painter's own font, so the caller must have set that
        // to `font`; the pen comes from the painter for both lines.
        const QFontMetrics metrics(font);
        QTextLayout layout(note, font);
        layout.beginLayout();
        QTextLine first = layout.createLine();
        if (!first.isValid()) {
            layout.endLayout();
            return;
        }
        first.setLineWidth(width);
        first.setPosition(QPointF(0, 0));
        // The layout is asked for a second line only to learn where the first one broke. From
        // there the whole rest of the note is elided into one line, so a note that needs five
        // lines ends in an ellipsis on the second.
        QTextLine second = layout.createLine();
        if (second.isValid())
            second.setLineWidth(width);
        layout.endLayout();
        first.draw(&painter, at);
        if (second.isValid()) {
            // Drawing at a point takes the y of the baseline, hence one line height down for the
            // first line plus the ascent of the second.
            painter.drawText(QPointF(at.x(), at.y() + metrics.height() + metrics.ascent()),
                metrics.elidedText(note.mid(second.textStart()), Qt::ElideRight, width));
        }
    }

    QTableView *const m_table;
};

} // namespace

ClientImportSheet::ClientImportSheet(
    ClientsModel *model, ClientImportSession *session, QWidget *parent)
    : QDialog(parent)
    , m_model(model)
    , m_session(session)
    , m_rows(new ClientImportRowsModel(session, QLocale(), this))
{
    // Later both pointers are tested before use, but here they must be set: the make methods read
    // the session without a test.
    Q_ASSERT(m_model && m_session);
    setObjectName(QStringLiteral("clientImportSheet"));
    setWindowTitle(tr("Import Clients"));
    setFixedSize(fixedSize);

    auto *middle = new QHBoxLayout;
    middle->setContentsMargins(0, 0, 0, 0);
    middle->setSpacing(0);
    middle->addWidget(makeColumns());
    middle->addWidget(divider(Qt::Vertical, this));
    middle->addWidget(makePreview(), 1);

    auto *layout = new QVBoxLayout(this);
    layout->setContentsMargins(0, 0, 0, 0);
    layout->setSpacing(0);
    layout->addWidget(makeHeader());
    layout->addWidget(divider(Qt::Horizontal, this));
    layout->addLayout(middle, 1);
    layout->addWidget(divider(Qt::Horizontal, this));
    layout->addWidget(makeFooter());

    // A change of the plan refreshes the columns and checkboxes, while changes of the rows or of
    // the planning state touch just the counts and buttons.
    connect(m_session, &ClientImportSession::planChanged, this, &ClientImportSheet::showPlan);
    connect(m_session, &ClientImportSession::rowsChanged, this, &ClientImportSheet::showCounts);
    connect(
        m_session, &ClientImportSession::planningChanged, this, &ClientImportSheet::showCounts);
    connect(m_model, &ClientsModel::importErrorChanged, this, &ClientImportSheet::showError);
    connect(m_model, &ClientsModel::importProgressChanged, this, &ClientImportSheet::showProgress);
    // The signals tell only of later changes, so each show method runs once by hand to take in the
    // state the session and the model already have.
    showPlan();
    showCounts();
    showError();
    showProgress();
}

QWidget *ClientImportSheet::makeHeader()
{
    auto *header = new QWidget(this);
    auto *title = new QLabel(tr("Import Clients"), header);
    QFont titleFont = Appearance::headingFont(title->font());
    titleFont.setWeight(QFont::Bold);
    title->setFont(titleFont);
    m_file = new QLabel(header);
    m_file->setObjectName(QStringLiteral("fileSummary"));
    // The text holds the file's name, which could look like markup; as plain text it is shown
    // letter for letter.
    m_file->setTextFormat(Qt::PlainText);
    Appearance::setTextColor(*m_file, Appearance::secondaryTextColor(*this));
    m_headerRow = new QCheckBox(tr("First row has column names"), header);
    m_headerRow->setObjectName(QStringLiteral("hasHeaderRow"));
    // The session is the connection's context, so the connection ends with it. The box doesn't
    // refresh the sheet itself; that follows when the session reports a changed plan.
    connect(m_headerRow, &QCheckBox::toggled, m_session, [this](bool on) {
        if (m_session)
            m_session->setHasHeaderRow(on);
    });

    auto *texts = new QVBoxLayout;
    texts->setSpacing(2);
    texts->addWidget(title);
    texts->addWidget(m_file);
    auto *layout = new QHBoxLayout(header);
    layout->setContentsMargins(20, 20, 20, 12);
    layout->addLayout(texts);
    layout->addStretch(1);
    layout->addWidget(m_headerRow, 0, Qt::AlignTop);
    return header;
}

QWidget *ClientImportSheet::makeColumns()
{
    auto *pane = new QWidget(this);
    pane->setFixedWidth(columnListWidth);
    auto *caption = new QLabel(tr("Columns"), pane);
    caption->setFont(headlineFont(caption->font()));

    // Made without a parent because the scroll area takes ownership of it below. It is kept as
    // m_columnList so that showProgress can disable all entries at once.
    auto *list = new QWidget;
    list->setObjectName(QStringLiteral("columnList"));
    m_columnList = list;
    m_entries = new QVBoxLayout(list);
    m_entries->setContentsMargins(12, 0, 12, 12);
    m_entries->setSpacing(10);
    // This stretch stays the last item of the layout, and addColumnEntries relies on that when it
    // inserts before it.
    m_entries->addStretch(1);
    // Has to come before any entry is made, as addColumnEntries fills its new entries from the
    // headings, samples and counts read here.
    readColumns();
    // A long list comes after the sheet's first frame.
    if (m_session->shownColumnCount() <= columnBatch)
        addColumnEntries();
    else
        QTimer::singleShot(0, this, &ClientImportSheet::addColumnEntries);

    auto *scroll = new QScrollArea(pane);
    // Scrolls to the focused control; a focus stop of its own would be an unnamed filler.
    scroll->setFocusPolicy(Qt::NoFocus);
    scroll->setFrameShape(QFrame::NoFrame);
    scroll->setWidgetResizable(true);
    scroll->setHorizontalScrollBarPolicy(Qt::ScrollBarAlwaysOff);
    scroll->setWidget(list);

    auto *layout = new QVBoxLayout(pane);
    layout->setContentsMargins(0, 0, 0, 0);
    layout->setSpacing(0);
    auto *captionRow = new QHBoxLayout;
    captionRow->setContentsMargins(16, 16, 16, 8);
    captionRow->addWidget(caption);
    layout->addLayout(captionRow);
    const qsizetype count = m_session->shownColumnCount();
    const qsizetype all = m_session->plan().columnCount();
    // The note exists only when the session shows fewer columns than the plan has, so
    // m_columnsNote is set on this path alone.
    if (all > count) {
        // Plain digits, as the file summary counts rows.
        m_columnsNote = new QLabel(tr("Only the first %1 of %2 columns are shown. The others "
                                      "aren't imported.")
                                       .arg(QString::number(count), QString::number(all)),
            pane);
        m_columnsNote->setObjectName(QStringLiteral("columnsNote"));
        m_columnsNote->setTextFormat(Qt::PlainText);
        m_columnsNote->setWordWrap(true);
        m_columnsNote->setFont(Appearance::calloutFont(m_columnsNote->font()));
        Appearance::setTextColor(*m_columnsNote, Appearance::secondaryTextColor(*this));
        m_columnsNote->setContentsMargins(16, 0, 16, 8);
        layout->addWidget(m_columnsNote);
    }
    layout->addWidget(scroll, 1);
    return pane;
}

// Adds the next batch of entries and schedules itself until all shown columns have one. The number
// of entries made so far is the only record of progress: were columnBatch 50, then 120 columns
// would arrive as 0 to 49, 50 to 99 and 100 to 119. The timer is bound to the sheet, so a pending
// turn is dropped when the sheet is destroyed.
void ClientImportSheet::addColumnEntries()
{
    if (!m_session)
        return;
    const qsizetype count = m_session->shownColumnCount();
    const qsizetype from = m_columns.size();
    const qsizetype to = std::min(count, from + columnBatch);
    QWidget *const list = m_entries->parentWidget();
    for (qsizetype column = from; column < to; ++column) {
        ColumnEntry made;
        made.entry = new QWidget(list);
        made.entry->setObjectName(QStringLiteral("column%1").arg(column));
        made.heading = new QLabel(made.entry);
        made.heading->setTextFormat(Qt::PlainText);
        QFont medium = made.heading->font();
        medium.setWeight(QFont::Medium);
        made.heading->setFont(medium);
        made.field = new QComboBox(made.entry);
        made.field->setSizeAdjustPolicy(QComboBox::AdjustToContents);
        for (const ClientField field : allClientFields) {
            // "Don't import" stands apart above the fields.
            if (field == ClientField::number)
                made.field->insertSeparator(made.field->count());
            // The field is kept as the item's data because the separator takes up an index too, so
            // an item's position doesn't tell its field. Reading and selecting both go through the
            // data.
            made.field->addItem(title(field), int(field));
        }
        made.sample = new QLabel(made.entry);
        made.sample->setTextFormat(Qt::PlainText);
        made.sample->setFont(Appearance::calloutFont(made.sample->font()));
        Appearance::setTextColor(*made.sample, Appearance::secondaryTextColor(*this));
        // With its width ignored, a long sample is cut off at the entry's edge instead of widening
        // the list, which has no horizontal scroll bar.
        made.sample->setSizePolicy(QSizePolicy::Ignored, QSizePolicy::Preferred);
        // The widget owns the effect. Every entry gets one here, and showColumns counts on finding
        // it.
        made.entry->setGraphicsEffect(new QGraphicsOpacityEffect(made.entry));

        auto *top = new QHBoxLayout;
        top->setContentsMargins(0, 0, 0, 0);
        top->addWidget(made.heading, 1);
        top->addWidget(made.field);
        auto *entry = new QVBoxLayout(made.entry);
        entry->setContentsMargins(0, 2, 0, 2);
        entry->setSpacing(4);
        entry->addLayout(top);
        entry->addWidget(made.sample);
        // Before the stretch that keeps the entries at the top.
        m_entries->insertWidget(m_entries->count() - 1, made.entry);

        // This signal comes only from a choice by the user, not from setCurrentIndex, so
        // showColumns can select the plan's field without writing it back to the session. The menu
        // and the column are captured by value, since the local entry is gone by the time it
        // fires.
        connect(made.field, &QComboBox::activated, m_session, [this, field = made.field, column] {
            if (m_session)
                m_session->setField(ClientField(field->currentData().toInt()), column);
        });
        m_columns.append(made);
    }
    // Fills only the new entries, with the state of this moment; changes of the plan that arrived
    // between two batches are therefore already in them.
    showColumns(from, to);
    // The rest on later turns of the event loop: the window answers meanwhile.
    if (to < count)
        QTimer::singleShot(0, this, &ClientImportSheet::addColumnEntries);
}

QWidget *ClientImportSheet::makePreview()
{
    auto *pane = new QWidget(this);
    auto *caption = new QLabel(tr("Preview"), pane);
    caption->setFont(headlineFont(caption->font()));
    auto *top = new QHBoxLayout;
    top->setContentsMargins(16, 16, 16, 8);
    top->setSpacing(14);
    top->addWidget(caption);
    top->addStretch(1);
    // The order is a contract with showCounts, which pairs these rows by position with its own
    // arrays of numbers and words: new, already there, without a name, to check.
    for (const Mark mark : {Mark::newClient, Mark::duplicate, Mark::empty, Mark::warning}) {
        Count count;
        count.row = new QWidget(pane);
        auto *symbol = new QLabel(count.row);
        symbol->setPixmap(markPixmap(mark, *this));
        count.text = new QLabel(count.row);
        count.text->setFont(Appearance::calloutFont(count.text->font()));
        Appearance::setTextColor(*count.text, Appearance::secondaryTextColor(*this));
        auto *row = new QHBoxLayout(count.row);
        row->setContentsMargins(0, 0, 0, 0);
        row->setSpacing(4);
        row->addWidget(symbol);
        row->addWidget(count.text);
        top->addWidget(count.row);
        m_counts.append(count);
    }
    m_planning = new QLabel(tr("Working out the preview…"), pane);
    m_planning->setObjectName(QStringLiteral("previewPlanning"));
    m_planning->setFont(Appearance::calloutFont(m_planning->font()));
    Appearance::setTextColor(*m_planning, Appearance::secondaryTextColor(*this));
    m_planning->setVisible(false);
    top->addWidget(m_planning);

    m_table = new QTableView(pane);
    m_table->setObjectName(QStringLiteral("previewTable"));
    m_table->setAccessibleName(tr("Preview"));
    // The model goes in before the columns are sized, because the header has no sections to set a
    // mode or width on until then.
    m_table->setModel(m_rows);
    m_table->setItemDelegate(new PreviewDelegate(m_table));
    m_table->setSelectionMode(QAbstractItemView::NoSelection);
    m_table->setEditTriggers(QAbstractItemView::NoEditTriggers);
    m_table->setFocusPolicy(Qt::NoFocus);
    m_table->setShowGrid(false);
    m_table->setAlternatingRowColors(true);
    m_table->setFrameShape(QFrame::NoFrame);
    m_table->setVerticalScrollMode(QAbstractItemView::ScrollPerPixel);
    m_table->verticalHeader()->hide();
    // Rows are fitted to their lines as they come into view (fitShownRows): measuring every
    // row of a file of hundreds of thousands froze the window for seconds.
    m_table->verticalHeader()->setSectionResizeMode(QHeaderView::Interactive);
    // The height of a row with neither contact nor note, by the same sum as in sizeHint, so plain
    // rows already fit before they are measured.
    m_table->verticalHeader()->setDefaultSectionSize(
        QFontMetrics(m_table->font()).height() + 7);
    // A timer of zero length gathers requests: starting it again while it waits only restarts it,
    // so a reset, a scroll and a resize within one turn lead to a single fitting after the table
    // has settled.
    auto *fitting = new QTimer(m_table);
    fitting->setSingleShot(true);
    fitting->setInterval(0);
    connect(fitting, &QTimer::timeout, this, &ClientImportSheet::fitShownRows);
    const auto fitSoon = [fitting] { fitting->start(); };
    connect(m_table->verticalScrollBar(), &QScrollBar::valueChanged, fitting, fitSoon);
    connect(m_rows, &QAbstractItemModel::modelReset, fitting, fitSoon);
    connect(m_rows, &QAbstractItemModel::rowsInserted, fitting, fitSoon);
    connect(m_rows, &QAbstractItemModel::dataChanged, fitting, fitSoon);
    // A new width of the Name column can change whether a note needs one line or two, and with it
    // the row's height.
    connect(m_table->horizontalHeader(), &QHeaderView::sectionResized, fitting, fitSoon);
    m_table->viewport()->installEventFilter(this);
    m_fitting = fitting;
    QHeaderView *columns = m_table->horizontalHeader();
    columns->setHighlightSections(false);
    columns->setMinimumSectionSize(22);
    columns->setStretchLastSection(true);
    columns->setSectionResizeMode(ClientImportRowsModel::status, QHeaderView::Fixed);
    columns->resizeSection(ClientImportRowsModel::status, 22);
    columns->resizeSection(ClientImportRowsModel::name, 200);
    columns->resizeSection(ClientImportRowsModel::email, 160);
    // Name 160–260, Email 120–220.
    connect(columns, &QHeaderView::sectionResized, this, [columns](int column, int, int size) {
        int kept = size;
        if (column == ClientImportRowsModel::name)
            kept = std::clamp(size, 160, 260);
        else if (column == ClientImportRowsModel::email)
            kept = std::clamp(size, 120, 220);
        if (kept != size)
            columns->resizeSection(column, kept);
    });

    auto *layout = new QVBoxLayout(pane);
    layout->setContentsMargins(0, 0, 0, 0);
    layout->setSpacing(0);
    layout->addLayout(top);
    layout->addWidget(m_table, 1);
    return pane;
}

QWidget *ClientImportSheet::makeFooter()
{
    auto *footer = new QWidget(this);
    m_error = new QLabel(footer);
    m_error->setObjectName(QStringLiteral("importError"));
    m_error->setTextFormat(Qt::PlainText);
    m_error->setWordWrap(true);
    Appearance::setTextColor(*m_error, Appearance::errorColor());
    m_skip = new QCheckBox(tr("Skip clients that are already there"), footer);
    m_skip->setObjectName(QStringLiteral("skipDuplicates"));
    m_cancel = new QPushButton(tr("Cancel"), footer);
    m_cancel->setObjectName(QStringLiteral("cancel"));
    // Taking the focus doesn't make Cancel the dialog's default button, so that role stays with
    // Import.
    m_cancel->setAutoDefault(false);
    m_progress = new QProgressBar(footer);
    m_progress->setObjectName(QStringLiteral("importProgress"));
    m_progress->setAccessibleName(tr("Import progress"));
    // A thousand steps let the bar move by tenths of a percent; showProgress scales its fraction
    // to match.
    m_progress->setRange(0, 1000);
    m_progress->setFormat(tr("Importing… %p%"));
    m_progress->setVisible(false);
    // Starts without a text on purpose of showCounts, which takes an empty text as the sign that
    // no preview has been counted yet.
    m_import = new QPushButton(footer);
    m_import->setObjectName(QStringLiteral("importClients"));
    m_import->setDefault(true);
    m_import->setAutoDefault(true);

    connect(m_skip, &QCheckBox::toggled, m_session, [this](bool on) {
        if (m_session)
            m_session->setSkipDuplicates(on);
    });
    // Escape rejects the dialog too; both end the import through the presenter.
    connect(m_cancel, &QPushButton::clicked, this, &QDialog::reject);
    connect(m_import, &QPushButton::clicked, m_model, [this] {
        // The count is asked again at the click, so an import with nothing to bring in isn't
        // started whatever state the button was in.
        if (m_model && m_session && m_session->importCount() > 0)
            m_model->finishImport();
    });

    auto *buttons = new QHBoxLayout;
    buttons->setContentsMargins(0, 0, 0, 0);
    buttons->addWidget(m_skip);
    buttons->addWidget(m_progress, 1);
    buttons->addStretch(1);
    buttons->addWidget(m_cancel);
    buttons->addWidget(m_import);
    auto *layout = new QVBoxLayout(footer);
    layout->setContentsMargins(16, 16, 16, 16);
    layout->setSpacing(8);
    layout->addWidget(m_error);
    layout->addLayout(buttons);
    return footer;
}

// Holds the menus made so far, in column order; while batches are still to come the list is
// shorter than the number of shown columns.
QList<QComboBox *> ClientImportSheet::fieldMenus() const
{
    QList<QComboBox *> menus;
    for (const ColumnEntry &entry : m_columns)
        menus.append(entry.field);
    return menus;
}

QWidget *ClientImportSheet::columnEntry(int column) const
{
    // Null for a number out of range and also for a column whose entry hasn't been made yet.
    return column >= 0 && column < m_columns.size() ? m_columns[column].entry : nullptr;
}

bool ClientImportSheet::isDimmed(int column) const
{
    const QWidget *entry = columnEntry(column);
    const auto *effect
        = entry ? qobject_cast<const QGraphicsOpacityEffect *>(entry->graphicsEffect()) : nullptr;
    // Both tests follow showColumns, which switches the effect off for a column that is imported
    // and leaves it on at 0.6 for one that isn't.
    return effect && effect->isEnabled() && effect->opacity() < 1.0;
}

QList<QLabel *> ClientImportSheet::countLabels() const
{
    QList<QLabel *> labels;
    for (const Count &count : m_counts) {
        // Asks whether the row itself was hidden, not whether it is visible on screen, so the
        // answer is right even before the sheet is shown.
        if (!count.row->isHidden())
            labels.append(count.text);
    }
    return labels;
}

void ClientImportSheet::showPlan()
{
    if (!m_session)
        return;
    const ClientImport &plan = m_session->plan();
    const QString file = PlainText::leftToRightStart(m_session->fileName())
        + PlainText::isolated(m_session->fileName()) + QStringLiteral(" \u00B7 ")
        + m_session->fileSummary();
    if (m_file->text() != file)
        m_file->setText(file);
    // Setting a box raises its toggled signal, which hands the value to the session again. That
    // value is the plan's own, and the comparison keeps the box untouched when nothing changed.
    if (m_headerRow->isChecked() != plan.hasHeaderRow())
        m_headerRow->setChecked(plan.hasHeaderRow());
    if (m_skip->isChecked() != plan.skipDuplicates())
        m_skip->setChecked(plan.skipDuplicates());

    readColumns();
    // Covers only the entries that exist; columns still waiting for their batch read the plan when
    // they are made.
    showColumns(0, m_columns.size());
}

// Gives the rows in view the height their texts need and leaves the rest at the default until they
// are scrolled to.
void ClientImportSheet::fitShownRows()
{
    const int count = m_rows->rowCount();
    if (count == 0)
        return;
    // Twice: rows that shrink bring more into view.
    for (int pass = 0; pass < 2; ++pass) {
        // rowAt answers -1 where there is no row. At the top that becomes row 0; at the bottom it
        // means the rows end within the view, so the last row is the end. Otherwise one row more
        // is taken: with 1000 rows and row 60 at the lower edge, fitting goes on to row 61.
        const int first = std::max(m_table->rowAt(0), 0);
        const int below = m_table->rowAt(m_table->viewport()->height());
        const int last = below < 0 ? count - 1 : std::min(below + 1, count - 1);
        for (int row = first; row <= last; ++row)
            m_table->resizeRowToContents(row);
    }
}

bool ClientImportSheet::eventFilter(QObject *watched, QEvent *event)
{
    // The viewport's resize is only noted here and then passed on, so the table still handles it;
    // the fitting runs afterwards with the new size.
    if (m_table && watched == m_table->viewport() && event->type() == QEvent::Resize)
        m_fitting->start();
    return QDialog::eventFilter(watched, event);
}

void ClientImportSheet::readColumns()
{
    const qsizetype shown = m_session->shownColumnCount();
    const QStringList headings = m_session->plan().headings();
    // Read on every call, ahead of the early return, because samples are needed afresh even when
    // the headings are the same.
    m_samples = m_session->plan().samples(shown);
    // Choosing a field changes the plan but no heading, so the count is usually kept. The empty
    // map marks the first call, which must count even if the headings equal the initial empty
    // list.
    if (headings == m_headings && !m_alikeHeadings.isEmpty())
        return;
    m_headings = headings;
    // Every column is counted, but a file can have tens of thousands: only a heading whose hash
    // is a shown one's has its key made.
    m_alikeHeadings.clear();
    QSet<size_t> shownHashes;
    for (qsizetype column = 0; column < shown; ++column) {
        // Each shown heading starts at 0 and is counted in the pass over all columns, itself
        // included. With "Email" and "Name" shown and " email" beyond them, "email" ends at 2 and
        // "name" at 1, so the shown "Email" counts as repeated because of a column that isn't in
        // the list.
        m_alikeHeadings.insert(alikeKey(headings.value(column)), 0);
        shownHashes.insert(alikeHash(headings.value(column)));
    }
    for (const QString &heading : headings) {
        if (!shownHashes.contains(alikeHash(heading)))
            continue;
        const auto alike = m_alikeHeadings.find(alikeKey(heading));
        // Different headings can share a hash, so a match there is only a hint and the key
        // decides.
        if (alike != m_alikeHeadings.end())
            ++*alike;
    }
}

// Writes the plan's state into the entries from `from` up to, but not including, `to`. Those
// entries must exist, and readColumns must have run for the current plan.
void ClientImportSheet::showColumns(qsizetype from, qsizetype to)
{
    const ClientImport &plan = m_session->plan();
    const QStringList &headings = m_headings;
    const QStringList &samples = m_samples;
    for (qsizetype column = from; column < to; ++column) {
        const ColumnEntry &entry = m_columns[column];
        entry.heading->setText(shownPart(headings.value(column)));
        // Every column has a field box: its heading tells them apart, and its place two
        // columns headed alike.
        const QString heading = headings.value(column).trimmed();
        const QString place = tr("column %1").arg(column + 1);
        // For the accessible name: a heading that occurs once stands alone, a repeated one is
        // joined with its place, and a blank one uses the word for a field instead. Places count
        // from 1, so index 2 is "column 3".
        const bool repeated = m_alikeHeadings.value(alikeKey(heading)) > 1;
        RowNames::setName(*entry.field,
            heading.isEmpty() ? RowNames::of(tr("Field"), place)
                              : (repeated ? RowNames::of(heading, place) : heading));
        const QString sample = samples.value(column);
        entry.sample->setText(sample.isEmpty() ? tr("Empty") : shownPart(sample));
        // A column the mapping doesn't cover is treated as not imported, and so is dimmed.
        const ClientField field = plan.mapping().value(column, ClientField::ignore);
        const int index = entry.field->findData(int(field));
        if (entry.field->currentIndex() != index)
            entry.field->setCurrentIndex(index);
        // The cast needs no check because addColumnEntries gives every entry an effect of this
        // type.
        auto *effect = static_cast<QGraphicsOpacityEffect *>(entry.entry->graphicsEffect());
        const bool dimmed = field == ClientField::ignore;
        effect->setOpacity(dimmed ? 0.6 : 1.0);
        // An effect at full opacity would only cost drawing time.
        effect->setEnabled(dimmed);
    }
}

void ClientImportSheet::showCounts()
{
    if (!m_session)
        return;
    // A large file's preview is worked out away from the window: nothing to count or import
    // until it is there.
    const bool planning = m_session->isPlanning();
    m_planning->setVisible(planning);
    if (planning) {
        // Only the counts are hidden. On a later planning the Import button keeps its last text
        // and the skip box its place, so the footer doesn't jump while the new numbers are worked
        // out.
        for (const Count &count : std::as_const(m_counts))
            count.row->setVisible(false);
        // The first preview: nothing counted yet, so nothing to skip.
        if (m_import->text().isEmpty()) {
            m_import->setText(tr("Import Clients"));
            m_skip->setVisible(false);
        }
        m_import->setEnabled(false);
        return;
    }
    // Same order as the rows made in makePreview; a kind added there needs its number and its word
    // in both arrays here.
    const int counts[] = {m_session->newCount(), m_session->duplicateCount(),
        m_session->emptyCount(), m_session->warningCount()};
    const QString words[]
        = {tr("new"), tr("already there"), tr("without a name"), tr("to check")};
    for (int i = 0; i < m_counts.size(); ++i) {
        // Plain digits: these count rows.
        m_counts[i].text->setText(QString::number(counts[i]) + u' ' + words[i]);
        // The count of new clients stays even at 0, so the header is never empty once the preview
        // is there; the other three appear only when they have something to count.
        m_counts[i].row->setVisible(i == 0 || counts[i] > 0);
    }
    m_skip->setVisible(m_session->duplicateCount() > 0);
    const int importing = m_session->importCount();
    m_import->setText(importing == 1 ? tr("Import 1 Client")
                                     : tr("Import %1 Clients").arg(QString::number(importing)));
    m_import->setEnabled(importing > 0);
}

void ClientImportSheet::showProgress()
{
    const std::optional<double> progress = m_model ? m_model->importProgress() : std::nullopt;
    const bool importing = progress.has_value();
    // The bar's value is set on every report, before the early return: 0.25 becomes 250 of 1000
    // and reads as 25%.
    if (importing)
        m_progress->setValue(int(*progress * 1000));
    // Everything below is for the start and the end of an import. Reports in between leave here,
    // so the focus and the controls aren't touched at each step.
    if (m_progress->isVisible() == importing)
        return;
    m_progress->setVisible(importing);
    // While the clients are made only Cancel works: it takes them out again. The focus goes
    // there first: Qt moves it off a control as it's disabled, to the next field of the columns
    // and on, and a reader would hear each.
    if (importing)
        m_cancel->setFocus();
    // Disabling the list widget disables the entries within it, including any that a later batch
    // adds while the import runs.
    for (QWidget *control : {static_cast<QWidget *>(m_headerRow), static_cast<QWidget *>(m_skip),
             static_cast<QWidget *>(m_import), m_columnList})
        control->setEnabled(!importing);
    // The loop has just enabled Import regardless of the plan; counting again disables it if there
    // is nothing to import or the preview is still being worked out.
    if (!importing)
        showCounts();
}

void ClientImportSheet::showError()
{
    const std::optional<QString> &error = m_model ? m_model->importError() : std::nullopt;
    m_error->setText(error.value_or(QString()));
    // Hidden rather than just blank when there is no error, so the label takes no room above the
    // buttons.
    m_error->setVisible(error.has_value());
}

#include "moc_ClientImportSheet.cpp"
