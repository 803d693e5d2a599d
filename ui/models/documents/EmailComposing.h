#pragma once

#include "ui/models/documents/ActionFailure.h"

#include "core/email/ReminderDetails.h"

#include <QObject>
#include <QString>
#include <QUuid>

#include <functional>
#include <memory>
#include <optional>

#include <qcoro/qcorotask.h>

class Business;
class Document;

// One e-mail of a document, or a payment reminder, while the e-mail sheet shows it: what the
// documents model needs of it. The e-mail screen supplies the real one and its factory; until
// a factory is installed the model offers no e-mail. Held shared: a preparation of the
// attachments keeps its composition alive, so one whose sheet closed ends on its own object.
// Main thread only.
class EmailComposing : public QObject
{
    Q_OBJECT

public:
    // A hand-off that failed, with the sentence the sheet shows.
    using Failure = ActionFailure;

    // Makes the composition for a record of the main context, a reminder when one is given.
    using Factory = std::function<std::shared_ptr<EmailComposing>(
        Document &document, Business &business, std::optional<ReminderDetails> reminder)>;

    using QObject::QObject;

    // Tells one composition from the next; the sheet is keyed by it.
    [[nodiscard]] virtual QUuid id() const = 0;
    [[nodiscard]] virtual QUuid documentID() const = 0;
    [[nodiscard]] virtual std::optional<ReminderDetails> reminder() const = 0;
    [[nodiscard]] virtual bool canMarkAsSent() const = 0;
    // The sheet's "Mark as sent".
    [[nodiscard]] virtual bool markAsSent() const = 0;
    // Attachments made, an address and no invalid one, nothing running.
    [[nodiscard]] virtual bool canSend() const = 0;
    // Empty when there is nothing to show.
    [[nodiscard]] virtual QString failure() const = 0;
    virtual void setFailure(const QString &failure) = 0;

    // Makes the PDF attachments; a failure ends in failure(), nothing is thrown.
    [[nodiscard]] virtual QCoro::Task<> prepareAttachments() = 0;
    // Gives the message and its attachments to the user's email app. Throws Failure.
    [[nodiscard]] virtual QCoro::Task<> handOff() = 0;
};
