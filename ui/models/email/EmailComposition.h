#pragma once

#include "ui/models/documents/EmailComposing.h"

#include "core/documents/DayCalendar.h"
#include "core/email/EmailMessage.h"
#include "core/email/EmailRecipient.h"
#include "core/email/EmailText.h"
#include "core/email/ReminderDetails.h"

#include <QDateTime>
#include <QList>
#include <QObject>
#include <QString>
#include <QStringList>
#include <QUuid>

#include <cstdint>
#include <functional>
#include <memory>
#include <optional>

#include <qcoro/qcorotask.h>

class Business;
class Document;

// One e-mail being written for one document, or a payment reminder for an invoice: the
// recipients field, subject and message (filled from the e-mail text of the kind and the
// document's language, and refilled while the user has not edited them), the reminder's
// level, fee and pay-by date, and the PDF attachments made as temporary files. It decides
// when the e-mail may go; handOff() gives it to the user's email app through MailHandoff.
// It changes no record; the documents model records what was sent. Main thread only.
//
// Held in shared ownership (make()): a preparation of the attachments keeps its composition
// alive until it ends, so a sheet closed meanwhile leaves an orphan that finishes quietly.
// The document and business records must outlive it.
class EmailComposition final : public EmailComposing,
                               public std::enable_shared_from_this<EmailComposition>
{
    Q_OBJECT
    Q_PROPERTY(QString to READ to WRITE setTo NOTIFY toChanged)
    Q_PROPERTY(QString subject READ subject WRITE setSubject NOTIFY subjectChanged)
    Q_PROPERTY(QString body READ body WRITE setBody NOTIFY bodyChanged)
    Q_PROPERTY(bool markAsSent READ markAsSent WRITE setMarkAsSent NOTIFY markAsSentChanged)
    Q_PROPERTY(bool attachesInvoice READ attachesInvoice NOTIFY attachesInvoiceChanged)
    Q_PROPERTY(QStringList attachments READ attachments NOTIFY attachmentsChanged)
    Q_PROPERTY(bool isPreparing READ isPreparing NOTIFY isPreparingChanged)
    Q_PROPERTY(bool isHandingOff READ isHandingOff NOTIFY isHandingOffChanged)
    Q_PROPERTY(QString failure READ failure WRITE setFailure NOTIFY failureChanged)
    Q_PROPERTY(bool canSend READ canSend NOTIFY canSendChanged)

public:
    // Makes the PDFs; each call makes a new private folder and answers the file's path, or
    // throws an exception whose message is shown (PDFSaving's errors for the real maker).
    struct PDFMaker
    {
        std::function<QCoro::Task<QString>(const Document &, const Business &)> documentFile;
        std::function<QCoro::Task<QString>(
            const Document &, const ReminderDetails &, const Business &)>
            reminderFile;

        // PDFSaving::temporaryFile and PDFSaving::reminderFile.
        [[nodiscard]] static PDFMaker real();
    };

    // The clock and calendar the placeholders are filled with.
    struct Clock
    {
        std::function<QDateTime()> now;
        DayCalendar calendar;

        // The current time in the system's calendar.
        [[nodiscard]] static Clock system();
    };

    // The documents model's factory: real PDFs, the system clock.
    [[nodiscard]] static Factory factory();
    [[nodiscard]] static std::shared_ptr<EmailComposition> make(Document &document,
        Business &business, std::optional<ReminderDetails> reminder,
        PDFMaker maker = PDFMaker::real(), Clock clock = Clock::system());
    ~EmailComposition() override;

    [[nodiscard]] QUuid id() const override { return m_id; }
    [[nodiscard]] Document &document() const { return m_document; }
    [[nodiscard]] QUuid documentID() const override;
    [[nodiscard]] Business &business() const { return m_business; }
    [[nodiscard]] const QList<EmailRecipient> &recipients() const { return m_recipients; }
    [[nodiscard]] QString to() const { return m_to; }
    [[nodiscard]] QString subject() const { return m_subject; }
    [[nodiscard]] QString body() const { return m_body; }
    [[nodiscard]] bool markAsSent() const override { return m_markAsSent; }
    [[nodiscard]] bool canMarkAsSent() const override { return m_canMarkAsSent; }
    [[nodiscard]] std::optional<ReminderDetails> reminder() const override { return m_reminder; }
    [[nodiscard]] bool attachesInvoice() const { return m_attachesInvoice; }
    [[nodiscard]] QStringList attachments() const { return m_attachments; }
    [[nodiscard]] bool isPreparing() const { return m_isPreparing; }
    [[nodiscard]] bool isHandingOff() const { return m_isHandingOff; }
    // Empty when there is nothing to show.
    [[nodiscard]] QString failure() const override { return m_failure; }

    // Not preparing, not handing off, some attachment, some address and no invalid one.
    [[nodiscard]] bool canSend() const override;
    // The addresses of `to`, the subject trimmed, the body as written.
    [[nodiscard]] EmailMessage message() const;
    // "Email Invoice INV-7", "Send Second Reminder for Invoice INV-7".
    [[nodiscard]] QString title() const;
    // Owed minus paid, plus the reminder's fee; saturates at the 64-bit limits.
    [[nodiscard]] int64_t reminderAmountDue() const;
    [[nodiscard]] QStringList addresses() const;
    [[nodiscard]] QStringList invalidAddresses() const;

    void setTo(const QString &to);
    void setSubject(const QString &subject);
    void setBody(const QString &body);
    void setMarkAsSent(bool on);
    void setFailure(const QString &failure) override;

    // The user picked a candidate: it replaces the whole field and greets them.
    void choose(const EmailRecipient &recipient);
    // A new level with its own fee; the texts are refilled even when edited.
    void setReminderLevel(ReminderLevel level);
    // Minor units; a negative fee counts as 0.
    void setReminderFee(int64_t fee);
    void setReminderPayBy(const QDateTime &payBy);
    void setAttachesInvoice(bool on);

    // Makes the PDFs and publishes them, unless a newer preparation started meanwhile.
    // Never throws: a failure shows in failure().
    QCoro::Task<> prepareAttachments() override;

    // Hands message() and attachments() to MailHandoff::compose. Throws Failure with the
    // hook's sentence; while it runs canSend() is false.
    QCoro::Task<> handOff() override;

signals:
    void toChanged();
    void subjectChanged();
    void bodyChanged();
    void markAsSentChanged();
    void reminderChanged();
    void attachesInvoiceChanged();
    void attachmentsChanged();
    void isPreparingChanged();
    void isHandingOffChanged();
    void failureChanged();
    void canSendChanged();

private:
    EmailComposition(Document &document, Business &business,
        std::optional<ReminderDetails> reminder, PDFMaker maker, Clock clock);

    [[nodiscard]] EmailText fill() const;
    void refillIfUnchanged(bool force);
    void setReminder(const ReminderDetails &reminder);
    void setAttachments(const QStringList &attachments);
    void setPreparing(bool on);
    void setHandingOff(bool on);
    // Emits canSendChanged when the answer moved; every input's setter calls it.
    void updateCanSend();
    void startPreparing();

    const QUuid m_id;
    Document &m_document;
    Business &m_business;
    const PDFMaker m_maker;
    const Clock m_clock;
    const QList<EmailRecipient> m_recipients;
    QString m_to;
    QString m_subject;
    QString m_body;
    bool m_markAsSent = false;
    bool m_canMarkAsSent = false;
    std::optional<ReminderDetails> m_reminder;
    bool m_attachesInvoice = true;
    QStringList m_attachments;
    bool m_isPreparing = false;
    bool m_isHandingOff = false;
    QString m_failure;
    EmailText m_filled;
    QString m_recipientName;
    std::optional<QString> m_invoiceFile;
    int64_t m_generation = 0;
    bool m_canSend = false;
};
