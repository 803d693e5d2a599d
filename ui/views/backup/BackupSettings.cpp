/*
 * Builds the pane's three sections once in the constructor, then keeps them level with the model
 * through two slots: settingsChanged leads to showSettings() and filesChanged to showFiles().
 * Control changes travel the other way, from a click or an edit to a call on the model, and the
 * widgets are redrawn when the model signals a change or the pane is shown. The checkbox and the
 * spin box compare with the model first, so a redraw doesn't come back as an edit. Import progress
 * has its own small updater, and m_rows remembers which row shows which file, so that rows survive
 * a change of the list.
 */
#include "ui/views/backup/BackupSettings.h"

#include "ui/models/backup/BackupsModel.h"
#include "ui/views/backup/BackupAlerts.h"
#include "ui/views/backup/BackupRow.h"
#include "ui/views/main/DialogPresenter.h"
#include "ui/views/settings/SettingsForm.h"
#include "ui/views/widgets/Appearance.h"
#include "ui/views/widgets/ElidingLabel.h"

#include "core/values/Identity.h"

#include <QCheckBox>
#include <QDateTime>
#include <QDir>
#include <QFormLayout>
#include <QHBoxLayout>
#include <QLabel>
#include <QPointer>
#include <QProgressBar>
#include <QPushButton>
#include <QSpinBox>
#include <QVBoxLayout>

namespace {

// The button starts without a parent and is owned once it is added to a layout that sits on a
// widget, so every caller has to add it to one.
QPushButton *button(const QString &title, const QString &name)
{
    auto *made = new QPushButton(title);
    made->setObjectName(name);
    made->setAccessibleName(title);
    return made;
}

} // namespace

BackupSettings::BackupSettings(BackupsModel *model, DialogPresenter *presenter, QWidget *parent)
    : QWidget(parent)
    , m_model(model)
{
    setObjectName(QStringLiteral("backupSettings"));
    auto *form = new SettingsForm(this);
    auto *layout = new QVBoxLayout(this);
    layout->setContentsMargins(0, 0, 0, 0);
    layout->addWidget(form);

    // Backups.
    m_settingsSection = form->addSection(tr("Backups"));
    m_automatic = new QCheckBox(tr("Back up automatically every day"));
    m_automatic->setObjectName(QStringLiteral("automaticBackups"));
    m_settingsSection->addRow(m_automatic);
    // setChecked() in showSettings() emits toggled too. The comparison lets through only a state
    // the model doesn't have yet, so showing the model's value never writes it back.
    connect(m_automatic, &QCheckBox::toggled, this, [this](bool on) {
        if (on != m_model->automatic())
            m_model->setAutomatic(on);
    });

    m_keep = new QSpinBox;
    m_keep->setObjectName(QStringLiteral("keepBackups"));
    // Set before valueChanged is connected, so lifting the box from its initial 0 to 1 isn't
    // stored as the user's choice.
    m_keep->setRange(1, 90);
    m_keep->setSizePolicy(QSizePolicy::Fixed, QSizePolicy::Fixed);
    m_keepLabel = new QLabel;
    m_keepLabel->setBuddy(m_keep);
    m_settingsSection->addRow(m_keepLabel, m_keep);
    connect(m_keep, &QSpinBox::valueChanged, this, [this](int count) {
        if (count != m_model->keep())
            m_model->setKeep(count);
    });

    auto *folderRow = new QWidget;
    auto *folderLayout = new QHBoxLayout(folderRow);
    folderLayout->setContentsMargins(0, 0, 0, 0);
    folderLayout->setSpacing(8);
    m_folder = new ElidingLabel;
    m_folder->setObjectName(QStringLiteral("backupFolder"));
    m_folder->setElideMode(Qt::ElideMiddle);
    Appearance::setTextColor(*m_folder, Appearance::secondaryTextColor(*m_folder));
    m_useDefault = button(tr("Use Default"), QStringLiteral("useDefaultFolder"));
    QPushButton *change = button(tr("Change…"), QStringLiteral("changeFolder"));
    folderLayout->addWidget(m_folder, 1);
    folderLayout->addWidget(m_useDefault);
    folderLayout->addWidget(change);
    m_settingsSection->addRow(tr("Folder"), folderRow);
    connect(m_useDefault, &QPushButton::clicked, m_model, &BackupsModel::useDefaultFolder);
    connect(change, &QPushButton::clicked, this, [this] { (void)m_model->chooseFolder(); });

    auto *actions = new QWidget;
    auto *actionsLayout = new QHBoxLayout(actions);
    actionsLayout->setContentsMargins(0, 0, 0, 0);
    QPushButton *backUp = button(tr("Back Up Now"), QStringLiteral("backUpNow"));
    QPushButton *restoreFile = button(tr("Restore from a File…"), QStringLiteral("restoreFromFile"));
    QPushButton *reveal = button(tr("Show in File Manager"), QStringLiteral("showFolder"));
    actionsLayout->addWidget(backUp);
    actionsLayout->addWidget(restoreFile);
    actionsLayout->addStretch(1);
    actionsLayout->addWidget(reveal);
    m_settingsSection->addRow(actions);
    connect(backUp, &QPushButton::clicked, this,
        [this] { (void)m_model->backUpNow(false, QDateTime::currentDateTimeUtc()); });
    connect(restoreFile, &QPushButton::clicked, this,
        [this] { (void)m_model->chooseFileToRestore(); });
    connect(reveal, &QPushButton::clicked, this, [this] { m_model->reveal(); });
    // Empty for now: showSettings() and showFiles() both fill it from lastText().
    m_footer = form->addFooter(QString());

    // Your backups.
    m_listSection = form->addSection(tr("Your backups"));
    m_empty = new QLabel(tr("No backups yet."));
    m_empty->setObjectName(QStringLiteral("noBackups"));
    Appearance::setTextColor(*m_empty, Appearance::secondaryTextColor(*m_empty));
    m_listSection->addRow(m_empty);
    m_list = new QWidget;
    m_list->setObjectName(QStringLiteral("backupList"));
    m_listLayout = new QVBoxLayout(m_list);
    m_listLayout->setContentsMargins(0, 0, 0, 0);
    m_listLayout->setSpacing(4);
    m_listSection->addRow(m_list);

    // Export and import.
    QFormLayout *archive = form->addSection(tr("Export and import"));
    auto *archiveRow = new QWidget;
    auto *archiveLayout = new QHBoxLayout(archiveRow);
    archiveLayout->setContentsMargins(0, 0, 0, 0);
    QPushButton *exportAll = button(tr("Export All Data…"), QStringLiteral("exportAll"));
    QPushButton *importFile = button(tr("Import from an Export…"), QStringLiteral("importFile"));
    archiveLayout->addWidget(exportAll);
    archiveLayout->addWidget(importFile);
    archiveLayout->addStretch(1);
    archive->addRow(archiveRow);
    m_importProgress = new QProgressBar;
    m_importProgress->setObjectName(QStringLiteral("importProgress"));
    // A thousand steps move the bar more finely than whole percents would: a progress of 0.25
    // becomes 250 and reads 25%.
    m_importProgress->setRange(0, 1000);
    m_importProgress->setFormat(tr("Importing… %p%"));
    m_importProgress->setAccessibleName(tr("Import progress"));
    archive->addRow(m_importProgress);
    // Runs once now, since an import may already be under way when the pane is built, and then on
    // each importProgressChanged. The model has to emit that at the end of an import as well, or
    // the bar would stay and the import button remain disabled.
    const auto showImport = [this, importFile] {
        m_importProgress->setVisible(m_model->importing());
        m_importProgress->setValue(int(m_model->importProgress() * 1000));
        importFile->setEnabled(!m_model->importing());
    };
    showImport();
    connect(m_model, &BackupsModel::importProgressChanged, this, showImport);
    form->addFooter(tr("An export is one JSON file with everything: clients, items, documents, "
                       "payments, time and settings, readable by other apps. Importing one adds "
                       "only what isn't here yet, and never overwrites."));
    connect(exportAll, &QPushButton::clicked, this, [this] { (void)m_model->exportAll(); });
    connect(importFile, &QPushButton::clicked, this, [this] { (void)m_model->importFile(); });
    form->alignLabels();

    connect(m_model, &BackupsModel::settingsChanged, this, &BackupSettings::showSettings);
    connect(m_model, &BackupsModel::filesChanged, this, &BackupSettings::showFiles);
    // The locale is handed over as a function, so it can be read when a text is made rather than
    // fixed here.
    BackupAlerts::install(presenter, m_model, this, {}, [this] { return locale(); });
    showSettings();
    showFiles();
}

// Without an automatic backup so far, the footer is the explanation alone. Otherwise the date
// comes first, and the explanation is joined on after arg() has run, so its own text isn't
// searched for placeholders.
QString BackupSettings::lastText() const
{
    const QString explanation = tr("A backup is one file with all your data. Restoring one "
                                   "replaces what's here (which is backed up first) and restarts "
                                   "%1.")
                                    .arg(Identity::productName());
    const std::optional<QDateTime> last = m_model->lastAutomatic();
    if (!last)
        return explanation;
    return tr("Last automatic backup: %1. ").arg(BackupsModel::dateText(*last, locale()))
        + explanation;
}

QString BackupSettings::restoreTitle() const
{
    return BackupAlerts::restoreTitle(*m_model, locale());
}

QString BackupSettings::restoreText() const
{
    return BackupAlerts::restoreText(*m_model, locale());
}

// Asks for the state of the form row, which is what showSettings() switches, label included.
bool BackupSettings::showsKeepStepper() const
{
    return m_settingsSection->isRowVisible(m_keep);
}

bool BackupSettings::showsEmptyText() const
{
    return m_listSection->isRowVisible(m_empty);
}

// Walks the layout rather than m_rows, because a QHash has no order to rely on.
QList<BackupRow *> BackupSettings::rows() const
{
    QList<BackupRow *> result;
    for (int i = 0; i < m_listLayout->count(); ++i) {
        if (auto *row = qobject_cast<BackupRow *>(m_listLayout->itemAt(i)->widget()))
            result.append(row);
    }
    return result;
}

void BackupSettings::showEvent(QShowEvent *event)
{
    QWidget::showEvent(event);
    // Backups made or removed elsewhere show whenever the pane comes on screen.
    m_model->refresh();
    // Called outright so that the settings are read afresh even if refresh() emits nothing; the
    // list relies on filesChanged.
    showSettings();
}

void BackupSettings::showSettings()
{
    const bool automatic = m_model->automatic();
    m_automatic->setChecked(automatic);
    m_settingsSection->setRowVisible(m_keep, automatic);
    m_keep->setValue(m_model->keep());
    m_keepLabel->setText(tr("Keep the last %1 automatic backups").arg(m_model->keep()));
    m_folder->setText(m_model->folderDescription());
    // The label may be cut in the middle, so the tooltip carries the whole path in the platform's
    // own notation.
    m_folder->setToolTip(QDir::toNativeSeparators(m_model->folder()));
    m_folder->setAccessibleName(m_model->folderDescription());
    m_useDefault->setVisible(!m_model->usesDefaultFolder());
    m_footer->setText(lastText());
}

// Matches rows to files by path, so a file that stays keeps its widget. With rows for a and b and
// a new list of c and a, c gets a new row at 0, a is taken out of m_rows and moves to 1, and b is
// left behind to be deleted.
void BackupSettings::showFiles()
{
    const QList<BackupFile> &files = m_model->files();
    QHash<QString, BackupRow *> kept;
    for (int index = 0; index < files.size(); ++index) {
        const BackupFile &file = files[index];
        BackupRow *row = m_rows.take(file.path);
        if (row)
            row->setFile(file);
        else
            row = new BackupRow(file, m_model, m_list);
        // Places before index are already final, and Qt takes a reused row out of its old place
        // before inserting it.
        m_listLayout->insertWidget(index, row);
        kept.insert(file.path, row);
    }
    // What take() left has no file in the list any more. deleteLater() waits for the event loop,
    // so a row still handling a click isn't destroyed underneath it.
    for (BackupRow *gone : std::as_const(m_rows))
        gone->deleteLater();
    m_rows = std::move(kept);
    m_listSection->setRowVisible(m_empty, files.isEmpty());
    m_listSection->setRowVisible(m_list, !files.isEmpty());
    // The footer names the last automatic backup, which a backup just made may have changed.
    m_footer->setText(lastText());
}

#include "moc_BackupSettings.cpp"
