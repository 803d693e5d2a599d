#pragma once

#include <QByteArray>
#include <QObject>
#include <QString>

#include <qcoro/qcorotask.h>

#include <optional>

// Asks the user for their login password. The views supply the dialog; the lock only needs
// the typed bytes, which it wipes once PAM has seen them.
class PasswordPrompt : public QObject
{
    Q_OBJECT

public:
    using QObject::QObject;

    // The password as UTF-8, or absent when the user cancels. `reason` completes the sentence
    // "Quillmoor is trying to …".
    virtual QCoro::Task<std::optional<QByteArray>> askPassword(QString reason) = 0;
};
