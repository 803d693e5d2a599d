/*
 * Lets the user search clients in a popup and hands the picked one to a callback. Each edit of the
 * search text runs refresh(), which rebuilds the entries and the list model in the same order, so
 * that one row number addresses both. It then makes the first row the choice, or shows a message
 * if nothing matches. Arrow keys caught from the search field move the choice, while Return and a
 * click on a row both go through pick(), which calls the callback and closes the popup.
 */
#include "ui/views/editor/ClientChooser.h"

#include "ui/views/documents/ListCells.h"
#include "ui/views/widgets/Appearance.h"

#include "core/model/Client.h"
#include "core/model/QuietFetch.h"
#include "core/values/LocalizedSort.h"
#include "core/values/PlainText.h"

#include <QKeyEvent>
#include <QLabel>
#include <QLineEdit>
#include <QListView>
#include <QPainter>
#include <QScreen>
#include <QStackedWidget>
#include <QStandardItemModel>
#include <QStringList>
#include <QThread>
#include <QVBoxLayout>

#include <algorithm>
#include <utility>

namespace {

// Carries a row's second line: refresh() stores it under this role and the delegate's paint()
// reads it back.
constexpr int kDetailRole = Qt::UserRole + 1;
constexpr int kRowPadding = 5;
constexpr int kLineSpacing = 2;

// Two lines per client: the name, and below it number and city in the caption style.
class EntryDelegate : public ListCellDelegate
{
public:
    using ListCellDelegate::ListCellDelegate;

    void paint(QPainter *painter, const QStyleOptionViewItem &option,
        const QModelIndex &index) const override
    {
        // The background goes first, as the two text lines are drawn over it.
        paintBackground(painter, option, index);

        const QPalette &palette = option.palette;
        const QRect area = option.rect.adjusted(8, kRowPadding, -8, -kRowPadding);
        const QFont caption = Appearance::captionFont(option.font);
        const QFontMetrics nameMetrics(option.font);
        const QFontMetrics detailMetrics(caption);

        // The painter is shared with the view's other rows, so its state is put back afterwards.
        painter->save();
        const QRect nameRect(area.left(), area.top(), area.width(), nameMetrics.height());
        drawLine(painter, nameRect, Qt::AlignLeft, index.data().toString(), option.font,
            palette.color(isSelected(option) ? QPalette::HighlightedText : QPalette::Text));
        // QRect::bottom() is the last pixel row inside the rectangle, hence the + 1. With the name
        // at top 5 and 16 high, bottom is 20 and the detail line starts at 23, leaving a gap of 2.
        const QRect detailRect(area.left(), nameRect.bottom() + 1 + kLineSpacing, area.width(),
            detailMetrics.height());
        drawLine(painter, detailRect, Qt::AlignLeft, index.data(kDetailRole).toString(), caption,
            secondaryColor(option));
        painter->restore();
    }

    [[nodiscard]] QSize sizeHint(
        const QStyleOptionViewItem &option, const QModelIndex &) const override
    {
        // Has to add up to what paint() uses: with a 16 pixel name and a 13 pixel caption, 16 + 2
        // + 13 and twice the padding of 5 make 41.
        const int lines = QFontMetrics(option.font).height() + kLineSpacing
            + QFontMetrics(Appearance::captionFont(option.font)).height();
        return {ClientChooser::chooserWidth, lines + 2 * kRowPadding};
    }
};

// Joins what there is: number 42 and city Oslo give "42 · Oslo", one of them alone stands without
// the dot, and neither gives an empty string, which refresh() and choose() test for.
QString detailText(const Client &client)
{
    // Each isolated: a right-to-left city would take the number to its far side.
    QStringList parts;
    if (!client.number().isEmpty())
        parts.append(PlainText::isolated(client.number()));
    if (!client.city().isEmpty())
        parts.append(PlainText::isolated(client.city()));
    return parts.join(QStringLiteral(" \u00B7 "));
}

} // namespace

QList<ClientChooser::Entry> ClientChooser::entries(
    Context *context, const QString &search, const QLocale &locale)
{
    // The search is split into words once, ahead of the loop, and reused for each client.
    const SearchText::Words words(search);
    QList<Entry> result;
    for (Client *client : QuietFetch::all<Client>(context, FetchRequest())) {
        if (client->matches(words))
            result.append({client, client->displayName(), detailText(*client)});
    }
    const QCollator collator = LocalizedSort::standardCollator(locale);
    std::stable_sort(result.begin(), result.end(), [&collator](const Entry &a, const Entry &b) {
        return collator.compare(a.name, b.name) < 0;
    });
    return result;
}

QString ClientChooser::emptyText(const QString &search)
{
    return search.isEmpty() ? tr("No clients yet. Add them in Clients.")
                            : tr("No matching clients.");
}

// m_chosen is built from the list, the search field and the empty label, so it has to stay
// declared after them: members are initialised in the order of their declaration.
ClientChooser::ClientChooser(
    Context *context, std::function<void(Client *)> choose, QWidget *parent)
    : QFrame(parent, Qt::Popup)
    , m_context(context)
    , m_choose(std::move(choose))
    , m_search(new QLineEdit(this))
    , m_pages(new QStackedWidget(this))
    , m_list(new QListView(m_pages))
    , m_model(new QStandardItemModel(this))
    , m_empty(new QLabel(m_pages))
    , m_chosen(m_list, m_search, m_empty)
{
    setObjectName(QStringLiteral("clientChooser"));
    // Closing also destroys the popup, which is why pick() calls close() last.
    setAttribute(Qt::WA_DeleteOnClose);
    setFrameShape(QFrame::StyledPanel);
    setFixedSize(chooserWidth, chooserHeight);

    m_search->setObjectName(QStringLiteral("searchClients"));
    m_search->setPlaceholderText(tr("Search clients"));
    m_search->setAccessibleName(tr("Search clients"));
    m_search->setClearButtonEnabled(true);
    // Gives eventFilter() the field's key presses before the field handles them.
    m_search->installEventFilter(this);

    m_list->setObjectName(QStringLiteral("clients"));
    m_list->setAccessibleName(tr("Clients"));
    m_list->setModel(m_model);
    m_list->setItemDelegate(new EntryDelegate(m_list));
    m_list->setFrameShape(QFrame::NoFrame);
    m_list->setEditTriggers(QAbstractItemView::NoEditTriggers);
    m_list->setHorizontalScrollBarPolicy(Qt::ScrollBarAlwaysOff);
    // Lets the view measure one row for all; this holds as long as the delegate's sizeHint()
    // ignores the index.
    m_list->setUniformItemSizes(true);
    // The search field keeps focus; arrows there move through the list.
    m_list->setFocusPolicy(Qt::NoFocus);

    m_empty->setObjectName(QStringLiteral("noClients"));
    m_empty->setTextFormat(Qt::PlainText);
    m_empty->setWordWrap(true);
    m_empty->setAlignment(Qt::AlignLeft | Qt::AlignTop);
    m_empty->setContentsMargins(20, 20, 20, 20);
    m_empty->setForegroundRole(QPalette::PlaceholderText);
    m_pages->addWidget(m_list);
    m_pages->addWidget(m_empty);

    auto *searchRow = new QVBoxLayout;
    searchRow->setContentsMargins(10, 10, 10, 10);
    searchRow->addWidget(m_search);
    auto *divider = new QFrame(this);
    divider->setFrameShape(QFrame::HLine);
    divider->setFrameShadow(QFrame::Sunken);
    auto *layout = new QVBoxLayout(this);
    layout->setContentsMargins(0, 0, 0, 0);
    layout->setSpacing(0);
    layout->addLayout(searchRow);
    layout->addWidget(divider);
    layout->addWidget(m_pages, 1);

    connect(m_search, &QLineEdit::textChanged, this, &ClientChooser::refresh);
    // Anywhere in a row's rectangle, also right of the name.
    connect(
        m_list, &QListView::clicked, this, [this](const QModelIndex &index) { pick(index.row()); });
    refresh();
}

void ClientChooser::popUp(QWidget *anchor)
{
    // Starts directly below the anchor, in global coordinates since the popup is its own window.
    QPoint at = anchor->mapToGlobal(QPoint(0, anchor->height()));
    // Kept on the anchor's screen.
    if (const QScreen *screen = anchor->screen()) {
        const QRect available = screen->availableGeometry();
        // Shifts the popup left if it would pass the right edge: on a screen from 0 to 1919, an
        // anchor at 1800 gives 1919 - 320 = 1599. The available width must exceed the chooser's,
        // or the clamp's bounds would cross.
        at.setX(std::clamp(at.x(), available.left(), available.right() - chooserWidth));
        // Flips above the anchor when there is no room below: with the screen's bottom at 1079 and
        // a 30 pixel anchor at 770, 800 + 340 goes past it, so the top becomes 770 - 340 = 430.
        if (at.y() + chooserHeight > available.bottom())
            at.setY(anchor->mapToGlobal(QPoint(0, 0)).y() - chooserHeight);
    }
    move(at);
    show();
    m_search->setFocus(Qt::PopupFocusReason);
}

void ClientChooser::refresh()
{
    m_entries = entries(m_context, m_search->text());
    // Old rows go before the new entries are appended, as rows and entries must match one to one.
    m_model->clear();
    for (const Entry &entry : std::as_const(m_entries)) {
        auto *item = new QStandardItem(entry.name);
        item->setData(entry.detail, kDetailRole);
        item->setToolTip(entry.detail.isEmpty() ? entry.name : entry.name + u'\n' + entry.detail);
        m_model->appendRow(item);
    }
    if (m_entries.isEmpty()) {
        m_empty->setText(emptyText(m_search->text()));
        m_pages->setCurrentWidget(m_empty);
        // An invalid index takes the choice away and the message becomes the text to speak. The
        // row of such an index is -1, which pick() ignores.
        m_chosen.choose(QModelIndex(), m_empty->text());
    } else {
        m_pages->setCurrentWidget(m_list);
        // The first match is chosen straight away, so Return works without an arrow key.
        choose(0);
    }
    // Comes after the page and the choice are set, so that it speaks about the new listing.
    m_chosen.announce();
}

// The row must exist: refresh() passes 0 only when there are entries, and eventFilter() clamps to
// the row count.
void ClientChooser::choose(int row)
{
    const Entry &entry = m_entries.at(row);
    // The spoken text joins both lines, as in "Anna, 42 · Oslo". Both arguments are filled in by
    // one arg() call, so a "%2" inside a name isn't taken for a placeholder.
    m_chosen.choose(m_model->index(row, 0),
        entry.detail.isEmpty() ? entry.name
                               : tr("%1, %2").arg(PlainText::isolated(entry.name), entry.detail));
}

void ClientChooser::pick(int row)
{
    Q_ASSERT(QThread::currentThread() == QCoreApplication::instance()->thread());
    // Return on an empty list arrives here with row -1 and leaves the popup open.
    if (row < 0 || row >= m_entries.size())
        return;
    Client *client = m_entries.at(row).client;
    // The callback runs while the chooser still exists; closing first would start its deletion.
    m_choose(client);
    close();
}

bool ClientChooser::eventFilter(QObject *watched, QEvent *event)
{
    if (watched == m_search && event->type() == QEvent::KeyPress) {
        const auto *key = static_cast<QKeyEvent *>(event);
        const int count = m_model->rowCount();
        const int current = m_chosen.chosen().row();
        switch (key->key()) {
        case Qt::Key_Down:
        case Qt::Key_Up:
            if (count > 0) {
                const int step = key->key() == Qt::Key_Down ? 1 : -1;
                // Stops at the ends: with 3 rows, Down on row 2 asks for 3 and stays on 2.
                const int next = std::clamp(current + step, 0, count - 1);
                choose(next);
                m_chosen.announce();
            }
            // Consumed even with no rows, so the arrows never reach the line edit.
            return true;
        case Qt::Key_Return:
        case Qt::Key_Enter:
            pick(current);
            return true;
        default:
            break;
        }
    }
    return QFrame::eventFilter(watched, event);
}

void ClientChooser::keyPressEvent(QKeyEvent *event)
{
    // eventFilter() lets Escape pass, and closing here makes no call to the callback.
    if (event->key() == Qt::Key_Escape) {
        close();
        return;
    }
    QFrame::keyPressEvent(event);
}

#include "moc_ClientChooser.cpp"
