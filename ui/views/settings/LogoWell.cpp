/*
 * Shows a business's logo in a framed area and lets the user replace it by dropping or choosing a
 * file, or remove it. Both ways in end in load(), which stores the file's contents in the record
 * or sets a failure text. refresh() then compares the record with what was last decoded, and
 * painting uses that decoded image. The failure is shown by the dialog presenter, which asks a
 * callback for it, so the text has to be set before the presenter is told to refresh.
 */
#include "ui/views/settings/LogoWell.h"

#include "ui/views/main/DialogPresenter.h"
#include "ui/views/widgets/Appearance.h"
#include "ui/views/widgets/FileChooser.h"

#include "ui/models/commands/PendingAlert.h"
#include "ui/models/settings/LogoFile.h"

#include "core/model/Business.h"

#include <QBuffer>
#include <QDragEnterEvent>
#include <QFileDialog>
#include <QImageReader>
#include <QMimeData>
#include <QMimeDatabase>
#include <QPainter>
#include <QPainterPath>
#include <QPushButton>
#include <QUrl>
#include <QVBoxLayout>

namespace {

constexpr qreal cornerRadius = 8;
constexpr int imagePadding = 8;

// The stored logo is the app's own PNG, yet it may have come from another computer: decode
// with the same allocation bound as any image from outside.
QImage decode(const QByteArray &data)
{
    // Empty data gives a null image, as does data that can't be read, and the well then paints its
    // prompt.
    if (data.isEmpty())
        return {};
    QBuffer buffer;
    buffer.setData(data);
    buffer.open(QIODevice::ReadOnly);
    QImageReader reader(&buffer);
    // The limit is in megabytes. At 4 bytes a pixel, 64 MB holds 4096 × 4096 pixels; read()
    // returns a null image for anything that needs more.
    reader.setAllocationLimit(64);
    return reader.read();
}

// Leaves out web addresses and other remote links. Null or link-free mime data gives an empty
// list, which the callers take as nothing to drop.
QList<QUrl> localFiles(const QMimeData *mime)
{
    QList<QUrl> files;
    if (!mime || !mime->hasUrls())
        return files;
    const QList<QUrl> urls = mime->urls();
    for (const QUrl &url : urls) {
        if (url.isLocalFile())
            files.append(url);
    }
    return files;
}

// "Images (*.png *.jpg …)" from every format the image reader can decode.
QStringList imageNameFilters()
{
    QStringList patterns;
    const QMimeDatabase database;
    const QList<QByteArray> types = QImageReader::supportedMimeTypes();
    for (const QByteArray &type : types) {
        const QMimeType mime = database.mimeTypeForName(QString::fromLatin1(type));
        for (const QString &suffix : mime.suffixes()) {
            const QString pattern = QStringLiteral("*.") + suffix;
            // Several image types can share a suffix, so each pattern is added once, in the order
            // of first appearance.
            if (!patterns.contains(pattern))
                patterns.append(pattern);
        }
    }
    return {LogoWell::tr("Images (%1)").arg(patterns.join(u' '))};
}

} // namespace

// The well itself: paints the logo or its prompt and takes dropped files.
class LogoWellArea : public QWidget
{
public:
    explicit LogoWellArea(LogoWell *owner)
        : QWidget(owner)
        , m_owner(owner)
    {
        setObjectName(QStringLiteral("logoWell"));
        setAccessibleName(LogoWell::tr("Logo"));
        setFixedSize(LogoWell::wellSize);
        setAcceptDrops(true);
    }

protected:
    void paintEvent(QPaintEvent *) override
    {
        QPainter painter(this);
        painter.setRenderHint(QPainter::Antialiasing);
        // The stored bytes decide fill and border, while the decoded image decides between picture
        // and prompt.
        const bool hasLogo = !m_owner->m_business->logoData().isNull();
        const bool targeted = m_owner->m_dropTargeted;
        const QColor secondary = Appearance::secondaryTextColor(*this);

        // A pen is centred on its path, so the frame is inset by half its width: 0.5 for the
        // normal border, 1 for the thicker one during a drag.
        const qreal width = targeted ? 2 : 1;
        // The border is drawn inside the edge.
        const QRectF frame = QRectF(rect()).adjusted(width / 2, width / 2, -width / 2, -width / 2);
        QPainterPath path;
        path.addRoundedRect(frame, cornerRadius, cornerRadius);
        QColor fill = secondary;
        fill.setAlphaF(0.08f);
        painter.fillPath(path, hasLogo ? QColor(Qt::white) : fill);

        QColor borderColor = secondary;
        borderColor.setAlphaF(0.3f);
        QPen pen(targeted ? palette().color(QPalette::Highlight) : borderColor, width);
        // Qt measures dashes in pen widths. Dividing by the width keeps them 4 pixels long: at
        // width 2 the pattern is 2, and 2 × 2 = 4.
        if (!hasLogo)
            pen.setDashPattern({4 / width, 4 / width});
        painter.setPen(pen);
        painter.drawPath(path);

        const QImage &image = m_owner->m_image;
        if (!image.isNull()) {
            const QRect inner = rect().adjusted(
                imagePadding, imagePadding, -imagePadding, -imagePadding);
            // Fits the image into the padded area without distortion, enlarging small ones too. A
            // 400 × 200 logo in a 100 × 100 area would become 100 × 50, centred.
            QSize size = image.size().scaled(inner.size(), Qt::KeepAspectRatio);
            QRect target(QPoint(0, 0), size);
            target.moveCenter(inner.center());
            painter.setRenderHint(QPainter::SmoothPixmapTransform);
            painter.drawImage(target, image);
            return;
        }
        painter.setPen(secondary);
        painter.setFont(Appearance::calloutFont(font()));
        painter.drawText(rect(), Qt::AlignCenter, LogoWell::tr("Drop a logo here"));
    }

    void dragEnterEvent(QDragEnterEvent *event) override
    {
        // A drag that isn't accepted here gets no drop event, so drags without a local file
        // neither highlight the well nor reach dropEvent().
        if (localFiles(event->mimeData()).isEmpty())
            return;
        event->acceptProposedAction();
        m_owner->setDropTargeted(true);
    }

    void dragLeaveEvent(QDragLeaveEvent *) override { m_owner->setDropTargeted(false); }

    void dropEvent(QDropEvent *event) override
    {
        // Qt sends no leave event after a drop, so the highlight has to be removed here as well.
        m_owner->setDropTargeted(false);
        if (m_owner->dropUrls(localFiles(event->mimeData())))
            event->acceptProposedAction();
    }

private:
    LogoWell *const m_owner;
};

LogoWell::LogoWell(Business *business, DialogPresenter *presenter, QWidget *parent)
    : QWidget(parent)
    , m_business(business)
    , m_presenter(presenter)
    , m_well(new LogoWellArea(this))
    , m_choose(new QPushButton(tr("Choose…"), this))
    , m_remove(new QPushButton(tr("Remove"), this))
{
    m_choose->setObjectName(QStringLiteral("chooseLogo"));
    m_choose->setAccessibleName(m_choose->text());
    m_remove->setObjectName(QStringLiteral("removeLogo"));
    m_remove->setAccessibleName(m_remove->text());

    auto *buttons = new QVBoxLayout;
    buttons->setSpacing(8);
    buttons->addWidget(m_choose);
    buttons->addWidget(m_remove);
    auto *row = new QHBoxLayout(this);
    row->setContentsMargins(0, 0, 0, 0);
    row->setSpacing(16);
    row->addWidget(m_well, 0, Qt::AlignVCenter);
    row->addLayout(buttons);
    row->addStretch(1);

    connect(m_choose, &QPushButton::clicked, this, &LogoWell::choose);
    // A null array, not just an empty one, stands for "no logo": refresh() and the painting both
    // test isNull().
    connect(m_remove, &QPushButton::clicked, this, [this] {
        m_business->setLogoData(QByteArray());
        refresh();
    });

    if (m_presenter) {
        // The presenter keeps this callback, possibly for longer than the well exists, so it holds
        // a guarded pointer. No failure means no alert, and dismissing the alert clears the text,
        // which makes the next query return nothing.
        m_presenter->addAlert([well = QPointer<LogoWell>(this)]() -> std::optional<PendingAlert> {
            if (!well || well->m_failure.isEmpty())
                return std::nullopt;
            PendingAlert alert;
            alert.id = QStringLiteral("logoFailure");
            alert.title = tr("Couldn't use that logo");
            alert.message = well->m_failure;
            alert.buttons = {{tr("OK"), PendingAlert::Button::Role::normal, {}}};
            alert.dismiss = [well] {
                if (well)
                    well->setFailure(QString());
            };
            return alert;
        });
    }
    refresh();
}

LogoWell::~LogoWell()
{
    // The guarded pointer in the callback isn't null yet at this point. Clearing the text first
    // makes the callback return no alert when the presenter refreshes, so an open one doesn't
    // outlast the well.
    m_failure.clear();
    if (m_presenter)
        m_presenter->refresh();
}

// Takes the first file and ignores the rest. True means a file was taken, not that it could be
// used; a bad one is reported through the failure.
bool LogoWell::dropUrls(const QList<QUrl> &urls)
{
    if (urls.isEmpty())
        return false;
    load(urls.first().toLocalFile());
    return true;
}

void LogoWell::load(const QString &path)
{
    try {
        // read() throws before the record is written, so the old logo stays when a file is
        // refused.
        m_business->setLogoData(LogoFile::read(path));
    } catch (const LogoFile::Error &error) {
        setFailure(error.message());
    }
    refresh();
}

void LogoWell::refresh()
{
    const QByteArray data = m_business->logoData();
    m_remove->setEnabled(!data.isNull());
    // QByteArray's == treats null and empty as equal, so the null state is compared separately.
    // Unchanged data isn't decoded again.
    if (data != m_shownData || data.isNull() != m_shownData.isNull()) {
        m_shownData = data;
        m_image = decode(data);
    }
    m_well->update();
}

void LogoWell::choose()
{
    auto *dialog = FileChooser::make(window(), tr("Choose a Logo"));
    dialog->setAttribute(Qt::WA_DeleteOnClose);
    dialog->setObjectName(QStringLiteral("logoChooser"));
    dialog->setFileMode(QFileDialog::ExistingFile);
    dialog->setAcceptMode(QFileDialog::AcceptOpen);
    dialog->setNameFilters(imageNameFilters());
    // The dialog is opened without blocking and deletes itself on closing, so the chosen path
    // arrives later through fileSelected.
    dialog->setWindowModality(Qt::WindowModal);
    // Cancelling changes nothing and says nothing.
    connect(dialog, &QFileDialog::fileSelected, this, &LogoWell::load);
    dialog->open();
}

void LogoWell::setDropTargeted(bool targeted)
{
    if (m_dropTargeted == targeted)
        return;
    m_dropTargeted = targeted;
    m_well->update();
}

void LogoWell::setFailure(const QString &failure)
{
    if (m_failure == failure)
        return;
    // The text is stored before the signal and the presenter's refresh, since both lead to code
    // that reads it.
    m_failure = failure;
    emit failureChanged();
    if (m_presenter)
        m_presenter->refresh();
}

#include "moc_LogoWell.cpp"
