#pragma once

#include <QClipboard>
#include <QGuiApplication>
#include <QMimeData>
#include <QTest>
#include <QWidget>

// Ctrl+V in `field` while the clipboard holds data of no format at all, as the system's
// clipboard does after login and once the program that filled it has quit.
inline void pasteFromEmptyClipboard(QWidget &field)
{
    QGuiApplication::clipboard()->setMimeData(new QMimeData);
    field.setFocus();
    QTest::keyClick(&field, Qt::Key_V, Qt::ControlModifier);
}
