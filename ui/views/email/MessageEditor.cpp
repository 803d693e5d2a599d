#include "ui/views/email/MessageEditor.h"

#include "ui/views/widgets/GrowingTextEdit.h"

#include <QTextCursor>
#include <QTimer>

MessageEditor::MessageEditor(QWidget *parent)
    : PlainTextEdit(parent)
{
    setObjectName(QStringLiteral("message"));
    setAccessibleName(tr("Message"));
    setUndoRedoEnabled(true);
    setTabChangesFocus(true);
    setLineWrapMode(QPlainTextEdit::WidgetWidth);
    // Room between the frame and the text, as in the other multi-line fields.
    document()->setDocumentMargin(6);
    setFrameShape(QFrame::StyledPanel);
    connect(this, &QPlainTextEdit::textChanged, this, [this] {
        if (!m_settingText)
            emit textEdited(text());
    });
}

void MessageEditor::setText(const QString &text)
{
    if (this->text() == text)
        return;
    m_settingText = true;
    if (GrowingTextEdit::editable(text)) {
        if (m_long) {
            m_long.reset();
            setReadOnly(false);
        }
        setPlainText(text);
    } else {
        showBeginning(text);
    }
    m_settingText = false;
}

void MessageEditor::setInsertion(const std::optional<QString> &token)
{
    if (m_insertion == token)
        return;
    m_insertion = token;
    emit insertionChanged();
    if (!m_insertion || m_insertionQueued)
        return;
    // Not while the owner is still updating: the token goes in on the next turn.
    m_insertionQueued = true;
    QTimer::singleShot(0, this, &MessageEditor::insertPending);
}

void MessageEditor::insertPending()
{
    m_insertionQueued = false;
    if (!m_insertion)
        return;
    // The field doesn't edit what it shows only the beginning of.
    if (m_long) {
        m_insertion.reset();
        emit insertionChanged();
        return;
    }
    const QString token = *m_insertion;
    if (window() && window()->isVisible())
        setFocus(Qt::OtherFocusReason);
    QTextCursor cursor = textCursor();
    cursor.insertText(token);
    setTextCursor(cursor);
    m_insertion.reset();
    emit insertionChanged();
}

void MessageEditor::insertFromMimeData(const QMimeData *source)
{
    const std::optional<QString> whole
        = m_long ? std::nullopt : GrowingTextEdit::pastedTooLong(*this, source);
    if (!whole) {
        PlainTextEdit::insertFromMimeData(source);
        return;
    }
    // Kept whole and heard as any paste; the field can only no longer edit it.
    showBeginning(*whole);
}

void MessageEditor::showBeginning(const QString &text)
{
    // Before the new text shows, so that whoever hears of the change reads the whole text.
    m_long = text;
    setReadOnly(true);
    GrowingTextEdit::showBeginningIn(*this, text);
}

#include "moc_MessageEditor.cpp"
