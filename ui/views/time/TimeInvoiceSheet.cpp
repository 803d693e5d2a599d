/*
 * Lets the user choose time entries, a grouping and an hourly rate, and previews the invoice lines
 * they give. Data runs in a circle: a control writes the draft, the draft's signal calls
 * showChosen(), showGrouping() or showRate(), and each of these brings its control into line and
 * ends in showPreview(), which reads the lines anew. Comparing before writing keeps that circle
 * from going round again. The controls are built once, in the constructor, and exist only when the
 * draft has candidates. Confirming and cancelling just call the functions the maker passed in.
 */
#include "ui/views/time/TimeInvoiceSheet.h"

#include "ui/models/time/TimeInvoiceDraft.h"
#include "ui/views/widgets/Appearance.h"
#include "ui/views/widgets/ElidingLabel.h"
#include "ui/views/widgets/FormattedField.h"
#include "ui/views/widgets/MoneyStyle.h"

#include "core/documents/TimeInvoicing.h"
#include "core/documents/TimeMath.h"
#include "core/model/Client.h"
#include "core/model/Project.h"
#include "core/model/TimeEntry.h"
#include "core/store/StoreError.h"
#include "core/values/DateText.h"
#include "core/values/PlainText.h"
#include "core/values/Quantity.h"

#include <QCheckBox>
#include <QComboBox>
#include <QFormLayout>
#include <QFrame>
#include <QGridLayout>
#include <QHBoxLayout>
#include <QKeyEvent>
#include <QLabel>
#include <QMouseEvent>
#include <QPushButton>
#include <QScrollArea>
#include <QVBoxLayout>

#include <algorithm>

// The interface fonts draw every digit at one width already (and Qt 6.4 cannot ask a font for
// tabular figures), so hours and amounts line up from row to row in the body font.

namespace {

// The space above the first and below the last row. listHeight() counts it twice, and
// buildControls() takes the list's frame out of it, so the two have to change together.
constexpr int kListPadding = 6;
constexpr int kDateWidth = 100;
constexpr int kAmountWidth = 90;

// The number arrives as finished text because candidate rows and preview lines format their hours
// differently. The translation context is named since a free function has no tr().
QString hoursText(const QString &hours)
{
    return QCoreApplication::translate("TimeInvoiceSheet", "%1 h").arg(hours);
}

// Plain text, so that a name or note containing markup is shown as typed; a label would otherwise
// detect and render rich text.
QLabel *plainLabel(QWidget *parent)
{
    auto *label = new QLabel(parent);
    label->setTextFormat(Qt::PlainText);
    return label;
}

// A candidate's row: clicking anywhere on it flips its tick, as clicking a tick box's own
// label does.
class CandidateRow : public QWidget
{
public:
    // The row needs the box first, so the box is made without a parent and handed to the row by
    // the caller afterwards.
    CandidateRow(QCheckBox *box, QWidget *parent)
        : QWidget(parent)
        , m_box(box)
    { }

protected:
    // The release must still lie inside the row, so a press can be taken back by dragging away. A
    // click the box handles itself isn't passed up to the row, so the tick doesn't flip twice.
    // Using click() sends the change through toggled, just as a click on the box does.
    void mouseReleaseEvent(QMouseEvent *event) override
    {
        if (event->button() == Qt::LeftButton && rect().contains(event->position().toPoint()))
            m_box->click();
    }

private:
    QCheckBox *const m_box;
};

} // namespace

// A null draft is allowed: the sheet then shows the sentence for an empty list, can't be confirmed
// and follows no signals.
TimeInvoiceSheet::TimeInvoiceSheet(TimeInvoiceDraft *draft, const QString &title,
    const QString &action, std::function<void()> confirm, std::function<void()> cancel,
    QWidget *parent)
    : QDialog(parent)
    , m_draft(draft)
    , m_confirm(std::move(confirm))
    , m_cancel(std::move(cancel))
    , m_title(plainLabel(this))
    , m_cancelButton(new QPushButton(tr("Cancel"), this))
    , m_confirmButton(new QPushButton(this))
{
    setObjectName(QStringLiteral("timeInvoiceSheet"));
    setWindowModality(Qt::WindowModal);
    setFixedWidth(fixedWidth);
    setWindowTitle(title);
    setAccessibleName(title);

    m_title->setObjectName(QStringLiteral("title"));
    m_title->setText(title);
    m_title->setFont(Appearance::headingFont(m_title->font()));

    m_cancelButton->setObjectName(QStringLiteral("cancel"));
    m_cancelButton->setAccessibleName(m_cancelButton->text());
    // Otherwise Return would press Cancel while it has the focus; now it goes on to the default
    // button.
    m_cancelButton->setAutoDefault(false);
    m_confirmButton->setObjectName(QStringLiteral("confirm"));
    m_confirmButton->setDefault(true);
    setAction(action);

    auto *layout = new QVBoxLayout(this);
    layout->setContentsMargins(20, 20, 20, 20);
    layout->setSpacing(14);
    layout->addWidget(m_title);
    // Appends to the dialog's layout, so it has to run after the layout is set and the title
    // added, and before the buttons, which belong at the bottom.
    buildControls();
    auto *buttons = new QHBoxLayout;
    buttons->addStretch(1);
    buttons->addWidget(m_cancelButton);
    buttons->addWidget(m_confirmButton);
    layout->addLayout(buttons);

    connect(m_cancelButton, &QPushButton::clicked, this, &TimeInvoiceSheet::cancel);
    connect(m_confirmButton, &QPushButton::clicked, this, &TimeInvoiceSheet::confirm);
    if (!m_draft) {
        m_confirmButton->setEnabled(false);
        return;
    }
    connect(m_draft, &TimeInvoiceDraft::chosenChanged, this, &TimeInvoiceSheet::showChosen);
    connect(m_draft, &TimeInvoiceDraft::groupingChanged, this, &TimeInvoiceSheet::showGrouping);
    connect(m_draft, &TimeInvoiceDraft::hourlyRateChanged, this, &TimeInvoiceSheet::showRate);
    // Without candidates buildControls() returns before any preview is made, so this call is what
    // sets the confirming button's state.
    showPreview();
}

// Three rows give 3 * 28 + 2 * 6 = 96; eight would need 236 and are held at 220, where the list
// starts to scroll. A negative count is treated as zero and gives 12. The sum is limited before it
// is narrowed to int.
int TimeInvoiceSheet::listHeight(qsizetype count)
{
    const qsizetype wanted
        = qsizetype(rowHeight) * std::max<qsizetype>(count, 0) + 2 * kListPadding;
    return int(std::min<qsizetype>(wanted, listMaximumHeight));
}

// Joining a list puts the dot only between parts that exist: a project without a note stands
// alone, and an entry with neither gives an empty text.
QString TimeInvoiceSheet::description(const TimeEntry &entry)
{
    QStringList parts;
    if (const Project *project = entry.project())
        parts.append(PlainText::isolated(project->displayName()));
    if (const QString note = entry.note(); !note.isEmpty())
        parts.append(PlainText::isolated(note));
    return parts.join(QStringLiteral(" · "));
}

// Makers may call this on every tick; the same wording again changes nothing.
void TimeInvoiceSheet::setAction(const QString &action)
{
    if (m_confirmButton->text() == action)
        return;
    m_confirmButton->setText(action);
    m_confirmButton->setAccessibleName(action);
}

QList<QStringList> TimeInvoiceSheet::previewLines() const
{
    QList<QStringList> lines;
    for (const PreviewRow &row : m_previewRows) {
        // Rows no longer needed stay in the list, hidden and with their old texts. The test is
        // isHidden() rather than isVisible(), so the lines can also be read before the sheet is on
        // screen.
        if (!row.title->isHidden())
            lines.append({row.title->text(), row.hours->text(), row.amount->text()});
    }
    return lines;
}

// Leaves either m_empty set or the list, pickers and preview, never both. That is why the show
// methods check their control for null.
void TimeInvoiceSheet::buildControls()
{
    auto *layout = static_cast<QVBoxLayout *>(this->layout());
    const QList<TimeEntry *> candidates = m_draft ? m_draft->candidates() : QList<TimeEntry *>();
    if (candidates.isEmpty()) {
        const Client *client = m_draft ? m_draft->client() : nullptr;
        m_empty = plainLabel(this);
        m_empty->setObjectName(QStringLiteral("noTime"));
        m_empty->setWordWrap(true);
        m_empty->setText(
            tr("There's no unbilled time for %1 yet. Track some on the Time screen first.")
                .arg(client ? PlainText::isolated(client->displayName()) : tr("this client")));
        Appearance::setTextColor(*m_empty, Appearance::secondaryTextColor(*this));
        layout->addWidget(m_empty);
        return;
    }

    // The candidates, one tick box per entry in the draft's order.
    auto *rows = new QWidget;
    rows->setObjectName(QStringLiteral("candidates"));
    auto *rowsLayout = new QVBoxLayout(rows);
    rowsLayout->setContentsMargins(8, kListPadding, 8, kListPadding);
    rowsLayout->setSpacing(0);
    // One moment for the whole list, so that entries still running are measured up to the same
    // time.
    const QDateTime now = m_draft->now();
    const QLocale locale;
    for (TimeEntry *entry : candidates) {
        auto *box = new QCheckBox;
        auto *row = new CandidateRow(box, rows);
        row->setFixedHeight(rowHeight);
        box->setParent(row);
        // Lets showChosen() match a box to its entry without a second list kept in step with
        // m_boxes.
        box->setProperty("entry", entry->id());
        auto *day = plainLabel(row);
        day->setFixedWidth(kDateWidth);
        auto *middle = new ElidingLabel(row);
        middle->setTextFormat(Qt::PlainText);
        auto *hours = plainLabel(row);
        try {
            day->setText(
                DateText::abbreviatedDate(entry->start(), locale, m_draft->calendar().timeZone()));
            middle->setText(description(*entry));
            hours->setText(hoursText(TimeMath::hoursAndMinutes(entry->duration(now))));
        } catch (const StoreError &) {
            // A project that can't be read is left out of the row; the tick still works.
        }
        hours->setAlignment(Qt::AlignRight | Qt::AlignVCenter);
        // The box has no text of its own, so it is named after its row. Empty parts are dropped to
        // avoid stray commas.
        QStringList spoken = {day->text(), middle->text(), hours->text()};
        spoken.removeAll(QString());
        box->setAccessibleName(spoken.join(QStringLiteral(", ")));

        auto *rowLayout = new QHBoxLayout(row);
        rowLayout->setContentsMargins(0, 0, 0, 0);
        rowLayout->setSpacing(8);
        rowLayout->addWidget(box);
        rowLayout->addWidget(day);
        rowLayout->addWidget(middle, 1);
        rowLayout->addWidget(hours);
        rowsLayout->addWidget(row);
        m_boxes.append(box);
        // Also fires when showChosen() sets the box. If the draft has just dropped an id, the box
        // is unticked, `on` is false and chosen() no longer contains the id: the two agree and
        // nothing is written back. The lambda keeps the id, not the entry, so it doesn't depend on
        // the entry living on.
        connect(box, &QCheckBox::toggled, this, [this, id = entry->id()](bool on) {
            if (!m_draft || m_draft->chosen().contains(id) == on)
                return;
            QSet<QUuid> chosen = m_draft->chosen();
            if (on)
                chosen.insert(id);
            else
                chosen.remove(id);
            m_draft->setChosen(chosen);
        });
    }
    rowsLayout->addStretch(1);
    m_list = new QScrollArea(this);
    // The frame is part of the padding, so that rows that fit show no scroll bar.
    const int padding = std::max(0, kListPadding - m_list->frameWidth());
    // Replaces the margins set above now that the frame's width is known. With a frame of 1 the
    // padding is 5: three rows take 84 + 10 = 94, exactly what a list 96 high has left inside its
    // frame. A frame wider than the padding gives 0.
    rowsLayout->setContentsMargins(8, padding, 8, padding);
    m_list->setObjectName(QStringLiteral("candidateList"));
    m_list->setAccessibleName(tr("Entries"));
    // Scrolls to the focused control; a focus stop of its own would be an unnamed filler.
    m_list->setFocusPolicy(Qt::NoFocus);
    // The scroll area takes ownership of `rows`, which was made without a parent.
    m_list->setWidget(rows);
    m_list->setWidgetResizable(true);
    m_list->setHorizontalScrollBarPolicy(Qt::ScrollBarAlwaysOff);
    m_list->setFixedHeight(listHeight(candidates.size()));
    layout->addWidget(m_list);

    // How the ticks become lines, and at what rate.
    m_grouping = new QComboBox(this);
    m_grouping->setObjectName(QStringLiteral("grouping"));
    m_grouping->setAccessibleName(tr("Lines"));
    // Each item carries its grouping as a number, so reading and finding the choice doesn't rely
    // on the items' order.
    for (const TimeInvoicing::Grouping grouping : TimeInvoicing::allGroupings)
        m_grouping->addItem(TimeInvoicing::title(grouping), int(grouping));
    m_rate = new FormattedField(FormattedField::money(MoneyStyle(m_draft->currencyCode())), this);
    m_rate->setObjectName(QStringLiteral("hourlyRate"));
    m_rate->setAccessibleName(tr("Hourly rate"));
    m_rate->setAlignment(Qt::AlignRight);
    auto *form = new QFormLayout;
    form->setFieldGrowthPolicy(QFormLayout::FieldsStayAtSizeHint);
    form->addRow(tr("Lines"), m_grouping);
    form->addRow(tr("Hourly rate"), m_rate);
    layout->addLayout(form);
    // The controls take the draft's values before their own signals are connected below, so the
    // first filling writes nothing back. The preview doesn't exist yet, and showPreview() stops
    // after setting the confirming button.
    showChosen();
    showGrouping();
    showRate();
    // `activated` comes only from the user's choice, so setCurrentIndex() in showGrouping()
    // doesn't lead back here.
    connect(m_grouping, &QComboBox::activated, this, [this](int index) {
        if (m_draft && index >= 0)
            m_draft->setGrouping(TimeInvoicing::Grouping(m_grouping->itemData(index).toInt()));
    });
    connect(m_rate, &FormattedField::valueChanged, this, [this](qint64 rate) {
        if (m_draft)
            m_draft->setHourlyRate(rate);
    });

    auto *divider = new QFrame(this);
    divider->setFrameShape(QFrame::HLine);
    divider->setFrameShadow(QFrame::Sunken);
    layout->addWidget(divider);

    // The preview: a row per line, then the billed time and the total.
    auto *preview = new QWidget(this);
    preview->setObjectName(QStringLiteral("preview"));
    // Set on the parent so that row labels created later inherit it. The billed time and total are
    // children of the sheet and get the font explicitly.
    preview->setFont(Appearance::calloutFont(font()));
    m_preview = new QGridLayout(preview);
    m_preview->setContentsMargins(0, 0, 0, 0);
    m_preview->setHorizontalSpacing(12);
    m_preview->setVerticalSpacing(6);
    // The title column takes the spare width, which keeps hours and amounts at the right edge.
    m_preview->setColumnStretch(0, 1);
    layout->addWidget(preview);
    auto *sums = new QHBoxLayout;
    sums->setSpacing(12);
    m_billed = plainLabel(this);
    m_billed->setObjectName(QStringLiteral("billed"));
    m_billed->setFont(preview->font());
    Appearance::setTextColor(*m_billed, Appearance::secondaryTextColor(*this));
    m_total = plainLabel(this);
    m_total->setObjectName(QStringLiteral("total"));
    QFont total = preview->font();
    total.setWeight(QFont::DemiBold);
    m_total->setFont(total);
    m_total->setAlignment(Qt::AlignRight | Qt::AlignVCenter);
    m_total->setMinimumWidth(kAmountWidth);
    sums->addWidget(m_billed, 1);
    sums->addWidget(m_total);
    layout->addLayout(sums);
}

// Setting a box emits toggled, but its handler finds box and draft in agreement, so the draft
// doesn't change during the loop.
void TimeInvoiceSheet::showChosen()
{
    if (!m_draft)
        return;
    const QSet<QUuid> &chosen = m_draft->chosen();
    for (QCheckBox *box : std::as_const(m_boxes)) {
        const bool on = chosen.contains(box->property("entry").toUuid());
        if (box->isChecked() != on)
            box->setChecked(on);
    }
    showPreview();
}

void TimeInvoiceSheet::showGrouping()
{
    if (!m_draft || !m_grouping)
        return;
    // A grouping the picker doesn't list gives -1, which leaves the picker without a choice.
    const int index = m_grouping->findData(int(m_draft->grouping()));
    if (m_grouping->currentIndex() != index)
        m_grouping->setCurrentIndex(index);
    showPreview();
}

void TimeInvoiceSheet::showRate()
{
    if (!m_draft || !m_rate)
        return;
    // When the change came from the field itself the values already match, and the text being
    // typed is left alone.
    if (m_rate->value() != m_draft->hourlyRate())
        m_rate->setValue(m_draft->hourlyRate());
    showPreview();
}

void TimeInvoiceSheet::showPreview()
{
    if (!m_draft)
        return;
    const QList<TimeInvoicing::Line> lines = m_draft->lines();
    // Done before the check for a preview, so a sheet without candidates gets its button state
    // too. No lines means nothing to confirm.
    m_confirmButton->setEnabled(!lines.isEmpty());
    if (!m_preview)
        return;
    const QLocale locale;
    setPreviewRowCount(lines.size());
    for (qsizetype i = 0; i < lines.size(); ++i) {
        const TimeInvoicing::Line &line = lines[i];
        const PreviewRow &row = m_previewRows[i];
        row.title->setText(line.title);
        // Quantities are counted in thousandths of an hour: 1500 is one and a half.
        row.hours->setText(hoursText(Quantity::format(line.quantityThousandths, locale)));
        row.amount->setText(m_draft->money(line.amount()).formatted(locale));
    }
    m_billed->setText(tr("%1 h billed").arg(TimeMath::hoursAndMinutes(m_draft->billedSeconds())));
    m_total->setText(m_draft->money(m_draft->total()).formatted(locale));
}

// Rows are reused, never removed. Going from two lines to four creates two rows, going on to one
// hides three, and returning to three creates none.
void TimeInvoiceSheet::setPreviewRowCount(qsizetype count)
{
    QWidget *preview = m_preview->parentWidget();
    while (m_previewRows.size() < count) {
        // The next free grid row equals the list's size, so m_previewRows[i] sits in grid row i.
        const int index = int(m_previewRows.size());
        PreviewRow row {new ElidingLabel(preview), plainLabel(preview), plainLabel(preview)};
        row.title->setTextFormat(Qt::PlainText);
        row.hours->setAlignment(Qt::AlignRight | Qt::AlignVCenter);
        Appearance::setTextColor(*row.hours, Appearance::secondaryTextColor(*this));
        row.amount->setAlignment(Qt::AlignRight | Qt::AlignVCenter);
        row.amount->setMinimumWidth(kAmountWidth);
        m_preview->addWidget(row.title, index, 0);
        m_preview->addWidget(row.hours, index, 1);
        m_preview->addWidget(row.amount, index, 2);
        m_previewRows.append(row);
    }
    for (qsizetype i = 0; i < m_previewRows.size(); ++i) {
        const PreviewRow &row = m_previewRows[i];
        // Showing has to be explicit: a label added to a parent already on screen stays hidden
        // until told otherwise.
        for (QLabel *label : {row.title, row.hours, row.amount})
            label->setHidden(i >= count);
    }
    // Only the height can change, as the width is fixed. Before the first showing there is no
    // need, since a dialog takes its size from its layout then.
    if (isVisible())
        adjustSize();
}

// Doesn't close the sheet; the maker's function has to. An empty function is allowed and does
// nothing.
void TimeInvoiceSheet::cancel()
{
    if (m_cancel)
        m_cancel();
}

// Can be called without the button, so it checks the button's state itself; showPreview() keeps
// that state in step with the lines.
void TimeInvoiceSheet::confirm()
{
    if (!m_draft || !m_confirmButton->isEnabled())
        return;
    if (m_confirm)
        m_confirm();
}

void TimeInvoiceSheet::keyPressEvent(QKeyEvent *event)
{
    // Escape cancels as the button does; other ways of closing are left to the maker.
    if (event->key() == Qt::Key_Escape && event->modifiers() == Qt::NoModifier) {
        // QDialog would reject and hide the sheet on Escape without calling the maker's function.
        // Other keys go to the base class, which lets Return press the default button.
        cancel();
        return;
    }
    QDialog::keyPressEvent(event);
}

#include "moc_TimeInvoiceSheet.cpp"
