#pragma once

#include "ui/views/settings/SettingsForm.h"

#include "core/email/EmailKind.h"
#include "core/email/EmailText.h"
#include "core/values/DocumentLanguage.h"

#include <QDateTime>
#include <QPointer>

#include <functional>
#include <optional>

class Business;
class Context;
class FormSection;
class MessageEditor;
class QComboBox;
class QLabel;
class QLineEdit;
class QMenu;
class QPushButton;

// The Email pane of the settings window: the subject and message that e-mails of each kind
// carry in each document language, an example filled with sample values, placeholders to
// insert, and the way back to the built-in text. It keeps no copy of the texts: every edit
// goes straight to EmailTemplates in the business's context, and everything shown is read
// from there again whenever the context changes (the autosaver writes the store).
class EmailSettings : public SettingsForm
{
    Q_OBJECT

public:
    using Clock = std::function<QDateTime()>;

    // `business` is a record of the store's main context and must outlive the pane.
    explicit EmailSettings(Business *business,
        Clock clock = [] { return QDateTime::currentDateTimeUtc(); }, QWidget *parent = nullptr);

    [[nodiscard]] EmailKind kind() const { return m_kind; }
    // The picked language, else the business's.
    [[nodiscard]] DocumentLanguage language() const;
    void setKind(EmailKind kind);
    void setLanguage(DocumentLanguage language);

    [[nodiscard]] QComboBox *kindPicker() const { return m_kindPicker; }
    [[nodiscard]] QComboBox *languagePicker() const { return m_languagePicker; }
    [[nodiscard]] QLineEdit *subjectField() const { return m_subject; }
    [[nodiscard]] MessageEditor *messageEditor() const { return m_message; }
    [[nodiscard]] QMenu *placeholderMenu() const { return m_placeholders; }
    [[nodiscard]] QPushButton *restoreButton() const { return m_restore; }
    [[nodiscard]] FormSection *textSection() const { return m_textSection; }
    [[nodiscard]] QLabel *exampleSubject() const { return m_exampleSubject; }
    [[nodiscard]] QLabel *exampleBody() const { return m_exampleBody; }

private:
    [[nodiscard]] Context *context() const;
    [[nodiscard]] EmailText currentText() const;
    void save(const EmailText &text);
    void restoreDefault();
    void fillPlaceholderMenu();
    // Shows everything anew from the store, changing only what differs.
    void refresh();

    Business *const m_business;
    const Clock m_clock;
    EmailKind m_kind = EmailKind::invoice;
    std::optional<DocumentLanguage> m_language;
    QComboBox *m_kindPicker = nullptr;
    QComboBox *m_languagePicker = nullptr;
    FormSection *m_textSection = nullptr;
    QLineEdit *m_subject = nullptr;
    MessageEditor *m_message = nullptr;
    QPushButton *m_placeholderButton = nullptr;
    QMenu *m_placeholders = nullptr;
    QPushButton *m_restore = nullptr;
    QLabel *m_exampleSubject = nullptr;
    QLabel *m_exampleBody = nullptr;
};
