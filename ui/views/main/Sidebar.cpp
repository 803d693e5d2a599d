#include "ui/views/main/Sidebar.h"

#include "ui/views/main/SectionIcon.h"
#include "ui/views/widgets/Appearance.h"
#include "ui/views/widgets/Icons.h"

#include "ui/models/navigation/Navigator.h"

#include <QApplication>
#include <QFontMetrics>
#include <QHBoxLayout>
#include <QIcon>
#include <QKeySequence>
#include <QLabel>
#include <QListWidget>
#include <QPainter>
#include <QPushButton>
#include <QSignalBlocker>
#include <QStyledItemDelegate>
#include <QVBoxLayout>

namespace {

constexpr int sectionRole = Qt::UserRole;
constexpr int trailingRole = Qt::UserRole + 1;

// Draws a row's trailing text after the row itself, right-aligned in the secondary colour.
// The sections' list. Its current row follows the section, however it was chosen (a menu, a
// shortcut, a command); Qt tells a reader a list's new current row as focused whether the list
// has the focus or not, and a reader heard the sidebar's row before the screen that took the
// focus. The row is told only while the list has the focus; coming to the list tells it too.
class SectionList : public QListWidget
{
public:
    using QListWidget::QListWidget;

protected:
    void currentChanged(const QModelIndex &current, const QModelIndex &previous) override
    {
        if (hasFocus())
            QListWidget::currentChanged(current, previous);
        else
            QAbstractItemView::currentChanged(current, previous);
    }
};

class TrailingTextDelegate : public QStyledItemDelegate
{
public:
    using QStyledItemDelegate::QStyledItemDelegate;

    void paint(QPainter *painter, const QStyleOptionViewItem &option,
        const QModelIndex &index) const override
    {
        QStyledItemDelegate::paint(painter, option, index);
        const QString trailing = index.data(trailingRole).toString();
        if (trailing.isEmpty())
            return;
        painter->save();
        const bool selected = option.state.testFlag(QStyle::State_Selected);
        painter->setPen(selected ? option.palette.color(QPalette::HighlightedText)
                                 : Appearance::secondaryTextColor(option.palette));
        painter->setFont(option.font);
        painter->drawText(option.rect.adjusted(0, 0, -10, 0), Qt::AlignRight | Qt::AlignVCenter,
            trailing);
        painter->restore();
    }
};

QLabel *passiveLabel(QWidget *parent)
{
    auto *label = new QLabel(parent);
    // Clicks belong to the button around the label.
    label->setAttribute(Qt::WA_TransparentForMouseEvents);
    return label;
}

QIcon findIcon()
{
    return Icons::themedOrBundled({QStringLiteral("edit-find")}, QStringLiteral("find"));
}

} // namespace

Sidebar::Sidebar(Navigator *navigator, QWidget *parent)
    : QWidget(parent)
    , m_navigator(navigator)
    , m_list(new SectionList(this))
    , m_search(new QPushButton(this))
    , m_strip(new QVBoxLayout)
{
    setObjectName(QStringLiteral("sidebar"));

    m_list->setObjectName(QStringLiteral("sections"));
    m_list->setAccessibleName(tr("Sections"));
    m_list->setFrameShape(QFrame::NoFrame);
    m_list->setSelectionMode(QAbstractItemView::SingleSelection);
    m_list->setUniformItemSizes(true);
    m_list->setStyleSheet(QStringLiteral("QListWidget#sections::item { padding-left: 8px; }"));
    m_list->setItemDelegate(new TrailingTextDelegate(m_list));
    for (const SidebarSection section : allSidebarSections) {
        auto *item = new QListWidgetItem(sectionIcon(section), title(section), m_list);
        item->setData(sectionRole, static_cast<int>(section));
        item->setData(Qt::AccessibleTextRole, title(section));
        item->setSizeHint(QSize(0, m_list->fontMetrics().height() + 12));
    }

    const QString shortcut = QKeySequence(Qt::CTRL | Qt::Key_K).toString(QKeySequence::NativeText);
    m_search->setObjectName(QStringLiteral("searchButton"));
    m_search->setAccessibleName(tr("Search"));
    m_search->setToolTip(
        tr("Find any invoice, client or item, or run an action (%1)").arg(shortcut));
    m_search->setFlat(true);
    m_search->setCursor(Qt::PointingHandCursor);
    const QColor text = palette().color(QPalette::WindowText);
    // The whole rounded row is the button: a faint fill of the text colour.
    m_search->setStyleSheet(
        QStringLiteral("QPushButton#searchButton { border: none; border-radius: 6px;"
                       " background-color: rgba(%1, %2, %3, 15); }")
            .arg(text.red())
            .arg(text.green())
            .arg(text.blue()));
    auto *row = new QHBoxLayout(m_search);
    row->setContentsMargins(10, 6, 10, 6);
    row->setSpacing(6);
    QLabel *icon = passiveLabel(m_search);
    icon->setPixmap(findIcon().pixmap(QSize(16, 16), devicePixelRatioF()));
    QLabel *label = passiveLabel(m_search);
    label->setText(tr("Search"));
    QLabel *key = passiveLabel(m_search);
    key->setObjectName(QStringLiteral("searchShortcut"));
    key->setText(shortcut);
    Appearance::setTextColor(*key, Appearance::secondaryTextColor(*this));
    Appearance::setTextColor(*label, Appearance::secondaryTextColor(*this));
    row->addWidget(icon);
    row->addWidget(label);
    row->addStretch(1);
    row->addWidget(key);
    m_search->setMinimumHeight(row->sizeHint().height());

    m_strip->setContentsMargins(10, 10, 10, 10);
    // The sync line brings its own insets, and takes no room at all while it shows nothing.
    m_strip->setSpacing(0);
    m_strip->addWidget(m_search);

    auto *layout = new QVBoxLayout(this);
    layout->setContentsMargins(0, 0, 0, 0);
    layout->setSpacing(0);
    layout->addWidget(m_list, 1);
    layout->addLayout(m_strip);

    setMinimumWidth(180);
    setMaximumWidth(260);

    connect(m_search, &QPushButton::clicked, this, &Sidebar::searchRequested);
    connect(m_list, &QListWidget::itemSelectionChanged, this, &Sidebar::selectionChanged);
    if (m_navigator) {
        connect(m_navigator, &Navigator::sectionChanged, this, &Sidebar::showSection);
        connect(m_navigator, &Navigator::offersSyncChanged, this, &Sidebar::showSyncStatus);
    }
    showSection();
}

void Sidebar::setTrailingText(SidebarSection section, const QString &text)
{
    QListWidgetItem *item = m_list->item(static_cast<int>(section));
    if (!item || item->data(trailingRole).toString() == text)
        return;
    item->setData(trailingRole, text);
    item->setData(Qt::AccessibleTextRole,
        text.isEmpty() ? title(section) : QStringLiteral("%1, %2").arg(title(section), text));
}

QString Sidebar::trailingText(SidebarSection section) const
{
    const QListWidgetItem *item = m_list->item(static_cast<int>(section));
    return item ? item->data(trailingRole).toString() : QString();
}

void Sidebar::setSyncStatus(QWidget *status)
{
    if (m_syncStatus)
        m_syncStatus->deleteLater();
    m_syncStatus = status;
    if (status) {
        status->setParent(this);
        m_strip->insertWidget(0, status);
    }
    showSyncStatus();
}

void Sidebar::showSyncStatus()
{
    if (m_syncStatus)
        m_syncStatus->setVisible(m_navigator && m_navigator->offersSync());
}

void Sidebar::showSection()
{
    if (!m_navigator)
        return;
    const int row = static_cast<int>(m_navigator->section());
    if (m_list->currentRow() == row && m_list->item(row)->isSelected())
        return;
    const QSignalBlocker blocker(m_list);
    m_list->setCurrentRow(row);
    m_list->item(row)->setSelected(true);
}

void Sidebar::selectionChanged()
{
    const QList<QListWidgetItem *> selected = m_list->selectedItems();
    // An empty selection is ignored: one row always stays selected.
    if (selected.isEmpty() || !m_navigator) {
        showSection();
        return;
    }
    m_navigator->setSection(
        static_cast<SidebarSection>(selected.first()->data(sectionRole).toInt()));
    // The navigator may have refused the move (a guard sent it back): show where it is.
    showSection();
}

void Sidebar::prepare()
{
    // Qt keeps each theme icon it looked up, and the font's engine once loaded.
    for (const SidebarSection section : allSidebarSections)
        (void)sectionIcon(section);
    (void)findIcon();
    (void)QFontMetrics(QApplication::font()).height();
}

#include "moc_Sidebar.cpp"
