#pragma once

#include "core/documents/DayCalendar.h"

#include <QDateTime>
#include <QDialog>
#include <QLocale>
#include <QPointer>
#include <QString>

#include <functional>
#include <memory>
#include <optional>

class AttachmentList;
class DocumentsModel;
class EmailComposition;
class EmailComposing;
class FormattedField;
class MessageEditor;
class Navigator;
class PreviewPresenting;
class QButtonGroup;
class QCheckBox;
class QDateEdit;
class QGridLayout;
class QLabel;
class QLineEdit;
class QPushButton;
class QToolButton;
class SettingsOpener;

// The dialog in which the user looks over and completes the e-mail of a document or of a
// payment reminder before it goes to their email app. It keeps no state of its own: every
// control reads and writes the documents model's open composition, updated in place as the
// composition changes. Cancel (Escape) clears the composition; the create button (Return)
// asks the model to send. Main thread only.
class EmailSheet : public QDialog
{
    Q_OBJECT

public:
    static constexpr int width = 640;

    // What the sheet reaches outside the composition; each may be null.
    struct Services
    {
        // The app's navigator, to switch the settings window to the e-mail tab.
        Navigator *navigator = nullptr;
        SettingsOpener *settings = nullptr;
        PreviewPresenting *preview = nullptr;
        // The email app's name, asked once per sheet; absent when none is known.
        std::function<std::optional<QString>()> emailAppName;
        // Why no email app can take the message, asked once per sheet; absent when one can
        // (and when this is null). The sheet then says so at once and offers no button.
        std::function<std::optional<QString>()> noEmailApp;
        // The day the reminder summary counts overdue days to.
        std::function<QDateTime()> now = [] { return QDateTime::currentDateTimeUtc(); };
    };

    // The line under the recipients field, if any.
    struct Warning
    {
        QString text;
        bool isError = false;
        bool operator==(const Warning &other) const = default;
    };

    // `composition` is the model's open one; `model` is not owned and may go away.
    EmailSheet(std::shared_ptr<EmailComposition> composition, DocumentsModel *model,
        Services services, QWidget *parent = nullptr);
    ~EmailSheet() override;

    // The sheet for the composition seam, or null when it is not an e-mail composition.
    [[nodiscard]] static EmailSheet *make(QWidget *parent,
        const std::shared_ptr<EmailComposing> &composition, DocumentsModel *model,
        Services services);

    [[nodiscard]] static std::optional<Warning> warning(const EmailComposition &composition);
    // "$1,250.00 due, 3 days overdue. Last reminder: 1st reminder on Mar 12, 2026."
    [[nodiscard]] static QString reminderSummary(const EmailComposition &composition,
        const QDateTime &today, const DayCalendar &calendar, const QLocale &locale = QLocale());

    [[nodiscard]] EmailComposition &composition() const { return *m_composition; }
    [[nodiscard]] QPushButton *createButton() const { return m_create; }
    [[nodiscard]] QLabel *attachmentLabel() const { return m_attachmentLabel; }
    [[nodiscard]] AttachmentList *attachmentList() const { return m_attachments; }
    [[nodiscard]] QLabel *warningLabel() const { return m_warning; }
    [[nodiscard]] QLabel *summaryLabel() const { return m_summary; }
    [[nodiscard]] QLabel *noteLabel() const { return m_note; }
    [[nodiscard]] QLabel *failureLabel() const { return m_failure; }
    [[nodiscard]] QToolButton *recipientsButton() const { return m_recipients; }

    void reject() override;

private:
    QWidget *makeReminderRows(QGridLayout *grid);
    // Adds a row with the label in the right-aligned first column; returns the label.
    QLabel *addRow(QGridLayout *grid, const QString &label, QWidget *content);
    void editTemplates();
    // Sends now, or once the attachments being made again are ready.
    void send();
    void sendIfPressed();

    void showTo();
    void showTexts();
    void showReminder();
    void showAttachments();
    void showSwitches();
    void showFailure();
    void showCanSend();

    const std::shared_ptr<EmailComposition> m_composition;
    const QPointer<DocumentsModel> m_model;
    const Services m_services;
    const std::optional<QString> m_appName;
    const std::optional<QString> m_noEmailApp;
    QLabel *m_title = nullptr;
    QLineEdit *m_to = nullptr;
    QToolButton *m_recipients = nullptr;
    QLabel *m_warning = nullptr;
    QLineEdit *m_subject = nullptr;
    MessageEditor *m_message = nullptr;
    QLabel *m_attachmentLabel = nullptr;
    AttachmentList *m_attachments = nullptr;
    QButtonGroup *m_levels = nullptr;
    FormattedField *m_fee = nullptr;
    QDateEdit *m_payBy = nullptr;
    QLabel *m_summary = nullptr;
    QCheckBox *m_attachInvoice = nullptr;
    QCheckBox *m_markAsSent = nullptr;
    QWidget *m_failureRow = nullptr;
    QLabel *m_failure = nullptr;
    QPushButton *m_create = nullptr;
    QLabel *m_note = nullptr;
    // Create was pressed while the attachments were being made again.
    bool m_sendWhenPrepared = false;
};
