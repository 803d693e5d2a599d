#include "ui/views/widgets/PlainTextEdit.h"

#include <QMimeData>

PlainTextEdit::PlainTextEdit(QWidget *parent)
    : QPlainTextEdit(parent)
{ }

void PlainTextEdit::insertFromMimeData(const QMimeData *source)
{
    // Without text there is nothing a plain text field could insert anyway.
    if (!source || !canInsertFromMimeData(source))
        return;
    QPlainTextEdit::insertFromMimeData(source);
}

#include "moc_PlainTextEdit.cpp"
