#include "ui/views/widgets/GrowingTextEdit.h"

#include <QAbstractTextDocumentLayout>
#include <QFocusEvent>
#include <QFontMetrics>
#include <QResizeEvent>
#include <QScopedValueRollback>
#include <QtMath>
#include <QTextBlock>
#include <QTextLayout>

#include <algorithm>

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
    PlainTextEdit::resizeEvent(event);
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

void GrowingTextEdit::changeEvent(QEvent *event)
{
    PlainTextEdit::changeEvent(event);
    if (event->type() == QEvent::FontChange || event->type() == QEvent::StyleChange)
        fitHeight();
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

#include "moc_GrowingTextEdit.cpp"
