#include "ui/views/widgets/GrowingTextEdit.h"

#include "ui/views/widgets/Appearance.h"
#include "ui/views/widgets/MimeText.h"

#include "core/values/PlainText.h"

#include <QAbstractTextDocumentLayout>
#include <QFocusEvent>
#include <QFontMetrics>
#include <QMimeData>
#include <QResizeEvent>
#include <QScopedValueRollback>
#include <QtMath>
#include <QTextBlock>
#include <QTextBoundaryFinder>
#include <QTextCursor>
#include <QTextLayout>

#include <algorithm>
#include <utility>

namespace {

// At most `length` code units from the start of `text`, not cutting a character in two. The
// boundaries are looked for near the cut only: a finder reads its whole text first.
QString beginning(const QString &text, qsizetype length)
{
    if (text.size() <= length)
        return text;
    const QStringView around = QStringView(text).left(length + 32);
    QTextBoundaryFinder finder(QTextBoundaryFinder::Grapheme, around.data(), around.size());
    finder.setPosition(length);
    if (!finder.isAtBoundary())
        finder.toPreviousBoundary();
    return text.left(std::max<qsizetype>(0, finder.position()));
}

} // namespace

GrowingTextEdit::GrowingTextEdit(int minimumLines, int maximumLines, QWidget *parent)
    : PlainTextEdit(parent)
    , m_minimumLines(std::max(1, minimumLines))
    , m_maximumLines(std::max(m_minimumLines, maximumLines))
{
    setTabChangesFocus(true);
    setLineWrapMode(QPlainTextEdit::WidgetWidth);
    setHorizontalScrollBarPolicy(Qt::ScrollBarAlwaysOff);
    setVerticalScrollBarPolicy(Qt::ScrollBarAsNeeded);
    setSizePolicy(QSizePolicy::Expanding, QSizePolicy::Fixed);
    // The layout knows the wrapped lines only after it ran, hence the size signal.
    connect(document()->documentLayout(), &QAbstractTextDocumentLayout::documentSizeChanged, this,
        &GrowingTextEdit::fitHeight);
    fitHeight();
}

int GrowingTextEdit::lineCount() const
{
    int lines = 0;
    for (QTextBlock block = document()->begin(); block.isValid(); block = block.next())
        lines
            += block.layout() && block.layout()->lineCount() > 0 ? block.layout()->lineCount() : 1;
    return std::max(1, lines);
}

QString GrowingTextEdit::text() const
{
    return m_long ? *m_long : PlainTextEdit::toPlainText();
}

void GrowingTextEdit::setText(const QString &text)
{
    if (editable(text)) {
        if (m_long) {
            m_long.reset();
            setReadOnly(m_readOnlyBefore);
        }
        PlainTextEdit::setPlainText(text);
    } else {
        showBeginning(text);
    }
}

void GrowingTextEdit::replaceText(const QString &text)
{
    if (m_long || !editable(text)) {
        setText(text);
        document()->setModified(true);
        return;
    }
    QTextCursor cursor(document());
    cursor.select(QTextCursor::Document);
    cursor.insertText(text);
}

bool GrowingTextEdit::editable(QStringView text)
{
    if (text.size() > editableLength)
        return false;
    // Only these begin a new paragraph; a line separator breaks a line inside one.
    qsizetype start = 0;
    for (qsizetype at = 0; at <= text.size(); ++at) {
        if (at == text.size() || text[at] == u'\n' || text[at] == u'\r'
            || text[at] == QChar::ParagraphSeparator) {
            if (at - start > editableParagraph)
                return false;
            start = at + 1;
        }
    }
    return true;
}

QSize GrowingTextEdit::sizeHint() const
{
    return {PlainTextEdit::sizeHint().width(), m_height};
}

QSize GrowingTextEdit::minimumSizeHint() const
{
    return {PlainTextEdit::minimumSizeHint().width(), m_height};
}

void GrowingTextEdit::focusOutEvent(QFocusEvent *event)
{
    PlainTextEdit::focusOutEvent(event);
    // A popup (the context menu) takes focus only for a moment; editing goes on.
    if (event->reason() != Qt::PopupFocusReason)
        emit editingFinished();
}

void GrowingTextEdit::resizeEvent(QResizeEvent *event)
{
    // A scroll area hears here of its viewport's resizes only.
    const int heardWidth = event->size().width();
    // Not the field being typed in, nor its first width.
    if (m_widthWait && m_wrappedWidth > 0 && heardWidth > 0 && heardWidth != m_wrappedWidth
        && !m_resizingAgain && isVisible() && !hasFocus()
        && m_widthWait(*this, heardWidth > m_wrappedWidth)) {
        if (!std::exchange(m_behindWidth, true))
            emit widthWaiting();
        return;
    }
    wrapAt(event);
}

void GrowingTextEdit::wrapAt(QResizeEvent *event)
{
    const int heardWidth = event->size().width();
    m_behindWidth = false;
    PlainTextEdit::resizeEvent(event);
    m_wrappedWidth = heardWidth;
    fitHeight();
    // Showing or hiding the scroll bar above changed the viewport's width. Qt drops that
    // resize when it comes while the viewport's first resize after a hidden time is being
    // delivered, and the text would stay wrapped at the old width: under the scroll bar, or
    // short of its room. Once only: a viewport narrowed to nothing lays the text out
    // unwrapped, in one line, and the scroll bar would come and go for good.
    if (viewport()->width() != heardWidth && !m_resizingAgain) {
        const QScopedValueRollback again(m_resizingAgain, true);
        QResizeEvent resized(viewport()->size(), event->size());
        resizeEvent(&resized);
    }
}

void GrowingTextEdit::catchUpWidth()
{
    if (!m_behindWidth)
        return;
    // As the resize that waited: from the width the text is wrapped at.
    QResizeEvent resized(viewport()->size(), QSize(m_wrappedWidth, viewport()->height()));
    wrapAt(&resized);
}

void GrowingTextEdit::changeEvent(QEvent *event)
{
    PlainTextEdit::changeEvent(event);
    if (event->type() == QEvent::FontChange || event->type() == QEvent::StyleChange)
        fitHeight();
}

void GrowingTextEdit::insertFromMimeData(const QMimeData *source)
{
    const std::optional<QString> whole = m_long ? std::nullopt : pastedTooLong(*this, source);
    if (!whole) {
        PlainTextEdit::insertFromMimeData(source);
        return;
    }
    // Kept whole, as any paste; the field can only no longer edit it.
    showBeginning(*whole);
    document()->setModified(true);
}

std::optional<QString> GrowingTextEdit::pastedTooLong(
    const QPlainTextEdit &field, const QMimeData *source)
{
    const QString text = source ? MimeText::plain(*source) : QString();
    if (text.isEmpty())
        return std::nullopt;
    const QString pasted = PlainText::entered(text, PlainText::Lines::kept);
    const QTextCursor cursor = field.textCursor();
    QString whole = field.toPlainText();
    whole.replace(cursor.selectionStart(), cursor.selectionEnd() - cursor.selectionStart(), pasted);
    if (editable(whole))
        return std::nullopt;
    return whole;
}

int GrowingTextEdit::heightFor(int lines) const
{
    const QMargins margins = contentsMargins();
    const int documentMargin = qCeil(document()->documentMargin());
    // The plain text layout counts the first block with both margins, and the scroll range
    // treats only what lies above the viewport's height less one margin and a pixel as shown:
    // without that room, text that fits would still scroll by a line.
    return lines * fontMetrics().lineSpacing() + 3 * documentMargin + 1 + margins.top()
        + margins.bottom();
}

void GrowingTextEdit::fitHeight()
{
    const int count = lineCount();
    // While every line shows, a scroll bar would only offer to scroll the last line up.
    setVerticalScrollBarPolicy(
        count > m_maximumLines ? Qt::ScrollBarAsNeeded : Qt::ScrollBarAlwaysOff);
    const int lines = std::clamp(count, m_minimumLines, m_maximumLines);
    const int height = heightFor(lines);
    if (height == m_height)
        return;
    m_height = height;
    setFixedHeight(height);
    updateGeometry();
}

void GrowingTextEdit::showBeginning(const QString &text)
{
    if (!m_long)
        m_readOnlyBefore = isReadOnly();
    // Before the new text shows, so that whoever hears of the change reads the whole text.
    m_long = text;
    setReadOnly(true);
    showBeginningIn(*this, text);
}

void GrowingTextEdit::showBeginningIn(QPlainTextEdit &field, const QString &text)
{
    const QString notice = tr("Too long to edit here; only its beginning shows.");
    field.setPlainText(notice + u'\n' + beginning(text, shownLength) + u'\u2026');
    QTextCharFormat dimmed;
    dimmed.setForeground(Appearance::secondaryTextColor(field));
    QTextCursor cursor(field.document());
    cursor.setPosition(int(notice.size()), QTextCursor::KeepAnchor);
    // Not an edit: nothing for Undo.
    field.document()->setUndoRedoEnabled(false);
    cursor.mergeCharFormat(dimmed);
    field.document()->setUndoRedoEnabled(true);
}

#include "moc_GrowingTextEdit.cpp"
