/*
 * Keeps three pages in a stacked layout and shows one at a time, with a row for each attached file
 * on the first page. present() is the way in: it picks the page from its arguments and has
 * showFiles() rebuild the rows when finished files are to be shown. The rows follow m_files, the
 * last list that was shown, so files() can lag behind what present() was given while the spinner
 * or "No PDF" is up. Each row's button hands its own path to the preview.
 */
#include "ui/views/email/AttachmentList.h"

#include "core/values/PlainText.h"
#include "ui/models/documents/PreviewPresenting.h"
#include "ui/views/widgets/Appearance.h"
#include "ui/views/widgets/Icons.h"

#include <QFileInfo>
#include <QHBoxLayout>
#include <QIcon>
#include <QLabel>
#include <QMimeDatabase>
#include <QProgressBar>
#include <QStackedLayout>
#include <QToolButton>
#include <QVBoxLayout>

namespace {

// Asks the icon theme for the exact type first, then for its generic family, and falls back to the
// symbol that the preview button also uses, so a desktop without a matching theme still gets an
// icon.
QIcon pdfIcon()
{
    const QMimeType pdf = QMimeDatabase().mimeTypeForName(QStringLiteral("application/pdf"));
    QIcon icon = QIcon::fromTheme(pdf.iconName());
    if (icon.isNull())
        icon = QIcon::fromTheme(pdf.genericIconName());
    return icon.isNull() ? Icons::symbol(Icons::Symbol::preview) : icon;
}

// A label whose text is shortened in the middle when it does not fit.
class ElidedLabel : public QLabel
{
public:
    // The tooltip and accessible name carry the whole text, because the visible text may be cut.
    explicit ElidedLabel(const QString &text)
        : m_full(text)
    {
        // Otherwise QLabel would guess the format, and a name that looks like markup would be
        // rendered as such.
        setTextFormat(Qt::PlainText);
        setToolTip(text);
        setAccessibleName(text);
        setMinimumWidth(60);
        // With Ignored the layout may squeeze the label below its hint, down to the 60 pixels
        // above, so a long name can't widen the window.
        setSizePolicy(QSizePolicy::Ignored, QSizePolicy::Preferred);
        setText(text);
    }

    // Measures the full text, because QLabel's own width hint would follow the shortened text and
    // shrink with it.
    [[nodiscard]] QSize sizeHint() const override
    {
        return {fontMetrics().horizontalAdvance(m_full), QLabel::sizeHint().height()};
    }

protected:
    void resizeEvent(QResizeEvent *event) override
    {
        QLabel::resizeEvent(event);
        // Shortens m_full and not the current text, so that letters come back when the label
        // grows.
        setText(fontMetrics().elidedText(m_full, Qt::ElideMiddle, width()));
    }

private:
    const QString m_full;
};

} // namespace

AttachmentList::AttachmentList(PreviewPresenting *preview, QWidget *parent)
    : QWidget(parent)
    , m_preview(preview)
    , m_stack(new QStackedLayout(this))
    , m_fileList(new QWidget)
    , m_fileLines(new QVBoxLayout(m_fileList))
    , m_noPDF(new QLabel(tr("No PDF")))
    , m_making(new QWidget)
    , m_makingText(new QLabel)
{
    setAccessibleName(tr("Attachments"));
    m_fileLines->setContentsMargins(0, 0, 0, 0);
    m_fileLines->setSpacing(6);
    Appearance::setTextColor(*m_noPDF, Appearance::secondaryTextColor(*this));
    Appearance::setTextColor(*m_makingText, Appearance::secondaryTextColor(*this));
    auto *makingLine = new QHBoxLayout(m_making);
    makingLine->setContentsMargins(0, 0, 0, 0);
    makingLine->setSpacing(6);
    auto *spinner = new QProgressBar;
    // An equal minimum and maximum turn the bar into a busy indicator without a percentage.
    spinner->setRange(0, 0);
    spinner->setTextVisible(false);
    spinner->setFixedSize(48, 10);
    spinner->setAccessibleName(tr("Making the PDF"));
    makingLine->addWidget(spinner);
    makingLine->addWidget(m_makingText);
    makingLine->addStretch(1);
    m_stack->setContentsMargins(0, 0, 0, 0);
    m_stack->addWidget(m_fileList);
    m_stack->addWidget(m_noPDF);
    m_stack->addWidget(m_making);
    // Matches the initial value of m_state until present() is first called.
    m_stack->setCurrentWidget(m_making);
}

QString AttachmentList::makingText() const
{
    return m_makingText->text();
}

void AttachmentList::present(const QStringList &files, bool isPreparing, bool failed, bool plural)
{
    m_makingText->setText(plural ? tr("Making the PDFs…") : tr("Making the PDF…"));
    // Finished files win over a failure: with one file, isPreparing false and failed true, the
    // file is shown. With files but isPreparing true and no failure, the spinner is shown.
    if (!files.isEmpty() && !isPreparing) {
        showFiles(files);
        m_state = State::files;
        m_stack->setCurrentWidget(m_fileList);
    } else if (failed) {
        m_state = State::noPDF;
        m_stack->setCurrentWidget(m_noPDF);
    } else {
        m_state = State::making;
        m_stack->setCurrentWidget(m_making);
    }
}

void AttachmentList::showFiles(const QStringList &files)
{
    // An unchanged list keeps its row widgets, and with them the keyboard focus on a button.
    if (files == m_files)
        return;
    m_files = files;
    // takeAt() only detaches the item from the layout, so both the row widget, which takes its
    // children along, and the item are deleted here.
    while (QLayoutItem *item = m_fileLines->takeAt(0)) {
        delete item->widget();
        delete item;
    }
    const QIcon icon = pdfIcon();
    for (const QString &file : files) {
        auto *line = new QWidget;
        auto *row = new QHBoxLayout(line);
        row->setContentsMargins(0, 0, 0, 0);
        row->setSpacing(6);
        auto *iconLabel = new QLabel;
        iconLabel->setPixmap(icon.pixmap(20, 20));
        iconLabel->setFixedSize(20, 20);
        row->addWidget(iconLabel);
        const QString name = QFileInfo(file).fileName();
        row->addWidget(new ElidedLabel(name), 1);
        auto *preview = new QToolButton;
        preview->setObjectName(QStringLiteral("preview"));
        preview->setIcon(Icons::symbol(Icons::Symbol::preview));
        preview->setText(tr("Preview"));
        // Every file has one: its name tells them apart.
        preview->setAccessibleName(tr("Preview %1").arg(PlainText::isolated(name)));
        preview->setToolTip(tr("Look at the PDF"));
        preview->setAutoRaise(true);
        preview->setEnabled(m_preview != nullptr);
        // The path is captured by value, since the loop's reference is gone by the time of a
        // click.
        connect(preview, &QToolButton::clicked, this, [this, file] {
            if (m_preview)
                m_preview->show(file, m_preview->request());
        });
        row->addWidget(preview);
        m_fileLines->addWidget(line);
    }
}

#include "moc_AttachmentList.cpp"
