#pragma once

#include "ui/models/commands/PendingAlert.h"
#include "ui/views/main/DialogPresenter.h"

#include <QList>
#include <QObject>
#include <QPointer>

#include <functional>
#include <memory>
#include <optional>

class DocumentsModel;
class EmailComposing;
class PaymentDraft;
class QDialog;
class QWidget;

// The documents model's questions and failures as the main window's alerts, and the question
// before quitting with unsaved changes. The window's presenter registers alerts() in their
// order and evaluates them again on changed(). Main thread only.
class AppDocumentAlerts final : public QObject
{
    Q_OBJECT

public:
    using Trigger = std::function<std::optional<PendingAlert>()>;
    using QuitAnswer = std::function<void(bool mayQuit)>;
    // Makes the record-payment sheet over a draft of the model, with `parent` as its parent.
    using PaymentSheet
        = std::function<QDialog *(QWidget *parent, PaymentDraft *draft, DocumentsModel *model)>;
    // Makes the e-mail sheet over the model's composition, with `parent` as its parent.
    using EmailSheet = std::function<QDialog *(
        QWidget *parent, std::shared_ptr<EmailComposing> composition, DocumentsModel *model)>;

    // `documents` is not owned and must outlive the alerts.
    explicit AppDocumentAlerts(DocumentsModel *documents, QObject *parent = nullptr);

    // In priority order: the unsaved-changes question, the quit question, the wait of a quit for
    // the library's check, "Couldn't save",
    // the unpaid question, the delete confirmation, the failure of recurring invoices, "Couldn't make the PDF" and the
    // notice of changes from another computer.
    [[nodiscard]] QList<Trigger> alerts();
    // The record-payment sheet while the model holds a payment draft; it shows only once a
    // sheet is installed.
    [[nodiscard]] DialogPresenter::SheetTrigger paymentSheet();

    // The sheet that the payments screen provides; until one is installed, recording a payment
    // is not offered. Installed once, before the window is made.
    static void installPaymentSheet(PaymentSheet make);
    [[nodiscard]] static bool hasPaymentSheet();
    // The e-mail sheet while the model holds a composition, once a sheet is installed.
    [[nodiscard]] DialogPresenter::SheetTrigger emailSheet();
    // The sheet of the e-mail screen, which also gives the model its composition factory;
    // until then e-mail and reminders are not offered.
    static void installEmailSheet(EmailSheet make);
    [[nodiscard]] static bool hasEmailSheet();

    // Answers true at once when nothing is unsaved; otherwise asks Save, Cancel or Don't
    // Save, and answers true only after a successful save or Don't Save. Changes of the
    // library outside the open document are saved first; when that fails it asks Quit Anyway
    // or Cancel. Once the disk lost part of the library it asks Quit or Cancel, naming what
    // can't be saved, whatever is unsaved. A save the library's check holds back is waited
    // for (an alert says so after a moment, with Don't Quit), then the quit goes on.
    void askToQuit(QuitAnswer answer);
    [[nodiscard]] bool isAskingToQuit() const { return bool(m_quitAnswer); }

signals:
    // A pending value behind one of the alerts changed.
    void changed();

private:
    [[nodiscard]] std::optional<PendingAlert> unsavedChanges() const;
    [[nodiscard]] std::optional<PendingAlert> quitQuestion();
    [[nodiscard]] std::optional<PendingAlert> saveFailure() const;
    [[nodiscard]] std::optional<PendingAlert> recurringFailure() const;
    // Only when every pending document is a recurring template.
    [[nodiscard]] std::optional<PendingAlert> recurringDeletion() const;
    [[nodiscard]] std::optional<PendingAlert> unpaidQuestion() const;
    [[nodiscard]] std::optional<PendingAlert> deleteQuestion() const;
    [[nodiscard]] std::optional<PendingAlert> exportFailure() const;
    [[nodiscard]] std::optional<PendingAlert> remoteNotice() const;
    [[nodiscard]] std::optional<PendingAlert> checkWait();
    void answerQuit(bool mayQuit);
    enum class Saved { yes, heldBack, failed };
    // Saves the main context's changes now; failed, keeping the reason, when that failed.
    Saved saveLibrary();
    // Whether the last save was held back by the library's check (Store::heldBack).
    [[nodiscard]] bool isHeldBack() const;
    // Runs `then` once the library's check ends; says so once it takes more than a moment.
    void afterCheck(std::function<void()> then);
    void stopWaiting();

    const QPointer<DocumentsModel> m_documents;
    QuitAnswer m_quitAnswer;
    std::optional<QString> m_libraryFailure;
    QMetaObject::Connection m_checkEnded;
    bool m_waitShown = false;
};
