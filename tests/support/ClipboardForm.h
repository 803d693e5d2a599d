#pragma once

#include <QByteArray>
#include <QClipboard>
#include <QGuiApplication>
#include <QMimeData>
#include <QString>

// Fills the clipboard with `bytes` in the one form `format` (a MIME type with its parameters),
// as a program offering no other form does.
inline void offerOnClipboard(const QString &format, const QByteArray &bytes)
{
    auto *data = new QMimeData;
    data->setData(format, bytes);
    QGuiApplication::clipboard()->setMimeData(data);
}
