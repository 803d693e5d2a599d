/*
 * Shows one backup as a row and passes its buttons' clicks to the backups model. The constructor
 * builds the widgets and connections once, and setFile fills in whatever depends on the file, both
 * the first time and when the row is updated. The static methods work out the texts from the file
 * alone, so they can be used without a row.
 */
#include "ui/views/backup/BackupRow.h"

#include "ui/models/backup/BackupsModel.h"
#include "ui/views/widgets/Appearance.h"
#include "ui/views/widgets/Icons.h"

#include "core/values/DateText.h"

#include <QFileInfo>
#include <QHBoxLayout>
#include <QLabel>
#include <QLocale>
#include <QPushButton>
#include <QToolButton>
#include <QVBoxLayout>

namespace {

// The backup's time to the second, as the locale writes times: two made within one minute
// (the day's automatic one and one made by hand) are still told apart when read out.
QString spokenDate(const QDateTime &date, const QLocale &locale)
{
    // “HH:mm” becomes “HH:mm:ss” and “h:mm AP” becomes “h:mm:ss AP”; a format that already has
    // seconds stays as it is.
    QString format = locale.timeFormat(QLocale::ShortFormat);
    if (!format.contains(u's'))
        format.replace(QStringLiteral("mm"), QStringLiteral("mm:ss"));
    return DateText::abbreviatedDate(date, locale) + QStringLiteral(", ")
        + locale.toString(date.toLocalTime().time(), format);
}

// Comes back without a parent; the row's layout adopts it. Only the icon is drawn, so the title
// reaches the user through the accessible name.
QToolButton *iconButton(const QIcon &icon, const QString &title, const QString &tip)
{
    auto *button = new QToolButton;
    button->setIcon(icon);
    button->setText(title);
    button->setToolTip(tip);
    button->setAccessibleName(title);
    button->setToolButtonStyle(Qt::ToolButtonIconOnly);
    button->setAutoRaise(true);
    return button;
}

} // namespace

BackupRow::BackupRow(const BackupFile &file, BackupsModel *model, QWidget *parent)
    : QWidget(parent)
    , m_model(model)
    , m_symbol(new QLabel)
    , m_date(new QLabel)
    , m_detail(new QLabel)
    , m_restore(new QPushButton(tr("Restore…")))
    , m_show(iconButton(Icons::themedOrBundled({QStringLiteral("system-search"),
                                                    QStringLiteral("edit-find")},
                            QStringLiteral("find")),
          tr("Show in File Manager"), tr("Show in File Manager")))
    , m_trash(iconButton(Icons::themedOrBundled({QStringLiteral("user-trash")},
                             QStringLiteral("trash")),
          tr("Move to Trash"), tr("Move this backup to the Trash")))
{
    setObjectName(QStringLiteral("backupRow"));
    m_symbol->setFixedWidth(18);
    m_date->setTextFormat(Qt::PlainText);
    m_detail->setTextFormat(Qt::PlainText);
    m_detail->setFont(Appearance::captionFont(m_detail->font()));
    Appearance::setTextColor(*m_detail, Appearance::secondaryTextColor(*m_detail));

    auto *texts = new QVBoxLayout;
    texts->setSpacing(1);
    texts->addWidget(m_date);
    texts->addWidget(m_detail);

    auto *layout = new QHBoxLayout(this);
    layout->setContentsMargins(0, 2, 0, 2);
    layout->setSpacing(10);
    layout->addWidget(m_symbol, 0, Qt::AlignVCenter);
    layout->addLayout(texts);
    layout->addStretch(1);
    layout->addWidget(m_restore, 0, Qt::AlignVCenter);
    layout->addWidget(m_show, 0, Qt::AlignVCenter);
    layout->addWidget(m_trash, 0, Qt::AlignVCenter);

    // The handlers read m_file at the click, so after setFile they act on the new file. Restore
    // only marks the file as pending in the model; nothing is restored from here.
    connect(m_restore, &QPushButton::clicked, this, [this] { m_model->setPendingRestore(m_file); });
    connect(m_show, &QToolButton::clicked, this, [this] { m_model->reveal(m_file); });
    // Asks nothing: the trash gives the file back.
    connect(m_trash, &QToolButton::clicked, this, [this] { m_model->deleteBackup(m_file); });
    // Comes last because it writes to the labels and buttons set up above.
    setFile(file);
}

QString BackupRow::kind(const BackupFile &file)
{
    // Only the file name is searched, so a folder of that name doesn't count. The words are part
    // of the name and stay untranslated. An automatic backup with such a name reads “Before a
    // restore”, yet symbolName still gives it the clock.
    if (QFileInfo(file.path).fileName().contains(u"Before Restore"))
        return tr("Before a restore");
    return file.isAutomatic ? tr("Automatic") : tr("Made by you");
}

QString BackupRow::symbolName(const BackupFile &file)
{
    return file.isAutomatic ? QStringLiteral("clock-arrow-circlepath")
                            : QStringLiteral("externaldrive");
}

QString BackupRow::detail(const BackupFile &file, const QLocale &locale)
{
    // SI units count in thousands with one decimal here: 1,500,000 bytes reads 1.5 MB, where units
    // of 1024 would give 1.4.
    return kind(file) + QStringLiteral(" · ")
        + locale.formattedDataSize(file.size, 1, QLocale::DataSizeSIFormat);
}

void BackupRow::setFile(const BackupFile &file)
{
    // Stored first, so the buttons and the texts below speak of the same file.
    m_file = file;
    const QIcon icon = file.isAutomatic
        ? Icons::themedOrBundled({QStringLiteral("document-open-recent")}, symbolName(file))
        : Icons::themedOrBundled({QStringLiteral("drive-harddisk")}, symbolName(file));
    m_symbol->setPixmap(icon.pixmap(16, 16));
    m_symbol->setAccessibleName(kind(file));
    const QString date = BackupsModel::dateText(file.date, locale());
    m_date->setText(date);
    // Every row has these three: read out, each names its backup.
    const QString backup = tr("the backup of %1").arg(spokenDate(file.date, locale()));
    m_restore->setAccessibleName(tr("Restore %1…").arg(backup));
    m_show->setAccessibleName(tr("Show %1 in File Manager").arg(backup));
    m_trash->setAccessibleName(tr("Move %1 to Trash").arg(backup));
    m_detail->setText(detail(file, locale()));
}

#include "moc_BackupRow.cpp"
