#include "ui/views/widgets/PlainTextEdit.h"

#include "ui/views/widgets/MimeText.h"

#include "core/values/PlainText.h"

#include <QMimeData>
#include <QScopedValueRollback>
#include <QTextCursor>
#include <QTextDocument>

#include <algorithm>

PlainTextEdit::PlainTextEdit(QWidget *parent)
    : QPlainTextEdit(parent)
{
    connect(document(), &QTextDocument::contentsChange, this,
        [this](int from, int /*removed*/, int added) { noteChange(from, added); });
    // Not in contentsChange, where the document is still laying out the change.
    connect(document(), &QTextDocument::contentsChanged, this, &PlainTextEdit::cleanChange);
}

bool PlainTextEdit::canInsertFromMimeData(const QMimeData *source) const
{
    return source && !MimeText::plain(*source).isEmpty();
}

void PlainTextEdit::insertFromMimeData(const QMimeData *source)
{
    // Without text there is nothing a plain text field could insert anyway.
    const QString text = source ? MimeText::plain(*source) : QString();
    if (text.isEmpty())
        return;
    // Qt inserts it as the one form it reads; the clean-up then treats it as any other edit.
    QMimeData plain;
    plain.setText(text);
    QPlainTextEdit::insertFromMimeData(&plain);
}

void PlainTextEdit::noteChange(int from, int added)
{
    if (added <= 0 || m_cleaning)
        return;
    m_changed = m_changed ? std::pair(std::min(m_changed->first, from),
                                std::max(m_changed->second, from + added))
                          : std::pair(from, from + added);
}

void PlainTextEdit::cleanChange()
{
    const std::optional<std::pair<int, int>> changed = std::exchange(m_changed, std::nullopt);
    if (!changed || m_cleaning)
        return;
    QTextDocument *const text = document();
    // The last position is the document's closing separator.
    const int from = std::clamp(changed->first, 0, text->characterCount() - 1);
    const int to = std::clamp(changed->second, from, text->characterCount() - 1);
    QString added;
    added.reserve(to - from);
    for (int at = from; at < to; ++at)
        added += text->characterAt(at);
    // A NEL is a line break the document keeps as a character: made one of the field's own.
    if (!PlainText::needsCleaning(added, PlainText::Lines::kept)
        && !added.contains(QChar(u'\u0085')))
        return;
    const QScopedValueRollback cleaning(m_cleaning, true);
    QTextCursor cursor(text);
    cursor.joinPreviousEditBlock();
    cursor.setPosition(from);
    cursor.setPosition(to, QTextCursor::KeepAnchor);
    cursor.insertText(PlainText::entered(cursor.selectedText(), PlainText::Lines::kept));
    cursor.endEditBlock();
}

#include "moc_PlainTextEdit.cpp"
