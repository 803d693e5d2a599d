/*
 * Shows the model's backup files as rows in a scrolling box, with buttons for a file elsewhere and
 * for the data folder. The constructor lays out the widgets, measures one row and connects the
 * model's filesChanged to showFiles(), which alone fills the list: it reuses rows by path through
 * m_rows and settles whether the empty text or the box is seen. Coming on screen refreshes the
 * model, and the buttons only call the model.
 */
#include "ui/views/backup/LibraryRescue.h"

#include "ui/models/backup/BackupsModel.h"
#include "ui/views/backup/BackupAlerts.h"
#include "ui/views/backup/BackupRow.h"
#include "ui/views/widgets/Appearance.h"

#include "core/values/Identity.h"

#include <QHBoxLayout>
#include <QLabel>
#include <QPushButton>
#include <QScrollArea>
#include <QToolButton>
#include <QVBoxLayout>

#include <algorithm>

namespace {

// Rows shown before the list scrolls: the newest backups are the likely choice.
constexpr int kRowsInView = 5;
// As wide as a row needs, not as wide as the window.
constexpr int kWidestWidth = 560;

} // namespace

// m_listLayout is built on m_list, which works because members are initialised in the order the
// class declares them; keep m_list before it there.
LibraryRescue::LibraryRescue(BackupsModel *model, DialogPresenter *presenter, QWidget *parent)
    : QWidget(parent)
    , m_model(model)
    , m_empty(new QLabel)
    , m_list(new QWidget)
    , m_listLayout(new QVBoxLayout(m_list))
    , m_restoreFile(new QPushButton(tr("Restore from a File…")))
    , m_showFolder(new QPushButton(tr("Show in File Manager")))
{
    setObjectName(QStringLiteral("libraryRescue"));
    auto *heading = new QLabel(tr("Restore from a backup"));
    QFont bold = heading->font();
    bold.setBold(true);
    heading->setFont(bold);
    m_empty->setTextFormat(Qt::PlainText);
    m_empty->setWordWrap(true);
    Appearance::setTextColor(*m_empty, Appearance::secondaryTextColor(*m_empty));

    m_listLayout->setContentsMargins(0, 0, 0, 0);
    m_listLayout->setSpacing(0);
    // This stretch stays last and takes up spare height, so a few rows sit at the top instead of
    // spreading out.
    m_listLayout->addStretch(1);
    auto *scroll = new QScrollArea;
    scroll->setObjectName(QStringLiteral("rescueBackups"));
    // Scrolls to the focused control; a focus stop of its own would be an unnamed filler.
    scroll->setFocusPolicy(Qt::NoFocus);
    scroll->setWidget(m_list);
    scroll->setWidgetResizable(true);
    scroll->setFrameShape(QFrame::StyledPanel);
    scroll->setHorizontalScrollBarPolicy(Qt::ScrollBarAlwaysOff);
    m_list->setBackgroundRole(QPalette::Base);
    scroll->setBackgroundRole(QPalette::Base);
    // A throwaway row for an empty file gives the height, since there may be no real row to
    // measure when the list is empty.
    m_rowHeight = BackupRow(BackupFile(), model).sizeHint().height();
    setMaximumWidth(kWidestWidth);

    m_restoreFile->setObjectName(QStringLiteral("restoreFromFile"));
    m_restoreFile->setAccessibleName(m_restoreFile->text());
    m_showFolder->setObjectName(QStringLiteral("showDataFolder"));
    m_showFolder->setAccessibleName(m_showFolder->text());
    auto *buttons = new QHBoxLayout;
    buttons->addWidget(m_restoreFile);
    buttons->addWidget(m_showFolder);
    buttons->addStretch(1);

    auto *layout = new QVBoxLayout(this);
    layout->setContentsMargins(0, 12, 0, 0);
    layout->addWidget(heading);
    layout->addWidget(m_empty);
    layout->addWidget(scroll);
    layout->addLayout(buttons);
    m_scroll = scroll;

    connect(m_restoreFile, &QPushButton::clicked, this,
        [this] { (void)m_model->chooseFileToRestore(); });
    connect(m_showFolder, &QPushButton::clicked, this, [this] { m_model->revealDataFolder(); });
    connect(m_model, &BackupsModel::filesChanged, this, &LibraryRescue::showFiles);
    BackupAlerts::install(
        presenter, m_model, this, [this] { return isVisible(); }, [this] { return locale(); });
    // Needs m_scroll and m_rowHeight, so it comes last.
    showFiles();
}

QList<BackupRow *> LibraryRescue::rows() const
{
    QList<BackupRow *> shown;
    for (int i = 0; i < m_listLayout->count(); ++i) {
        // The closing stretch has no widget, and the cast passes that null on, so it is skipped.
        if (auto *row = qobject_cast<BackupRow *>(m_listLayout->itemAt(i)->widget()))
            shown.append(row);
    }
    return shown;
}

void LibraryRescue::showEvent(QShowEvent *event)
{
    QWidget::showEvent(event);
    m_model->refresh();
}

void LibraryRescue::showFiles()
{
    const QList<BackupFile> &files = m_model->files();
    QHash<QString, BackupRow *> kept;
    for (int i = 0; i < files.size(); ++i) {
        BackupRow *row = m_rows.take(files[i].path);
        if (row) {
            row->setFile(files[i]);
        } else {
            row = new BackupRow(files[i], m_model, m_list);
            // Done once per row: a reused row keeps its hidden button and margins.
            row->trashButton()->hide();
            row->setContentsMargins(8, 0, 8, 0);
        }
        // In the model's order, before the closing stretch.
        m_listLayout->removeWidget(row);
        m_listLayout->insertWidget(i, row);
        kept.insert(files[i].path, row);
    }
    // Rows still in m_rows belong to files no longer listed; deleting them also takes them out of
    // the layout.
    qDeleteAll(m_rows);
    m_rows = kept;
    m_empty->setText(m_model->usesDefaultFolder()
            ? tr("No backups yet in %1's data folder.").arg(Identity::productName())
            : tr("No backups yet in “%1”.").arg(m_model->folderDescription()));
    m_empty->setVisible(files.isEmpty());
    // The box and the empty text are never switched on together. With 3 files the box is 3 rows
    // high plus 4 pixels, with 12 it stays at 5 rows plus 4.
    m_scroll->setVisible(!files.isEmpty());
    // Room for the rows there are, up to a few; more scroll.
    m_scroll->setFixedHeight(m_rowHeight * int(std::min<qsizetype>(files.size(), kRowsInView)) + 4);
}

#include "moc_LibraryRescue.cpp"
