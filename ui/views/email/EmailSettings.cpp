/*
 * Builds a form with two pickers, the editable subject and message, and a filled example, and ties
 * them to the stored templates. The kind and language pickers choose which text is meant;
 * currentText() reads it, save() and restoreDefault() write it, and each of these paths ends in
 * refresh(), which brings the widgets in line with the store. Changes made elsewhere arrive
 * through the context's objectsDidChange and take the same path. Because refresh() also runs after
 * each keystroke, it must not disturb the field being typed in.
 */
#include "ui/views/email/EmailSettings.h"

#include "ui/views/email/MessageEditor.h"
#include "ui/views/widgets/FormSection.h"
#include "core/email/EmailDraft.h"
#include "core/email/EmailPlaceholder.h"
#include "core/email/EmailTemplates.h"
#include "core/model/Business.h"
#include "core/store/Context.h"

#include <QComboBox>
#include <QFormLayout>
#include <QHBoxLayout>
#include <QLabel>
#include <QLineEdit>
#include <QMenu>
#include <QPushButton>
#include <QVBoxLayout>

EmailSettings::EmailSettings(Business *business, Clock clock, QWidget *parent)
    : SettingsForm(parent)
    , m_business(business)
    , m_clock(std::move(clock))
{
    // Checked in debug builds only; the business is dereferenced without a test from here on.
    Q_ASSERT(business);
    setObjectName(QStringLiteral("emailSettings"));

    QFormLayout *choice = addSection(QString());
    m_kindPicker = new QComboBox;
    m_kindPicker->setObjectName(QStringLiteral("kind"));
    m_kindPicker->setAccessibleName(tr("Email"));
    for (const EmailKind kind : EmailTemplates::kinds()) {
        // The reminders below the documents.
        if (kind == EmailKind::reminder)
            m_kindPicker->insertSeparator(m_kindPicker->count());
        // The raw value is what the activated handler and refresh() use to find the kind again.
        m_kindPicker->addItem(title(kind), int(rawValue(kind)));
    }
    choice->addRow(tr("Email"), m_kindPicker);
    m_languagePicker = new QComboBox;
    m_languagePicker->setObjectName(QStringLiteral("language"));
    m_languagePicker->setAccessibleName(tr("Language"));
    for (const DocumentLanguage language : allDocumentLanguages)
        m_languagePicker->addItem(nativeName(language), rawValue(language));
    choice->addRow(tr("Language"), m_languagePicker);
    addFooter(tr("Each document is emailed in its own language, with the text for that language."));

    QFormLayout *text = addSection(tr("Default text"));
    // Kept so that refresh() can switch the header between "Default text" and "Your text".
    m_textSection = sectionOf(text);
    m_subject = new QLineEdit;
    m_subject->setObjectName(QStringLiteral("subject"));
    m_subject->setAccessibleName(tr("Subject"));
    text->addRow(tr("Subject"), m_subject);
    auto *messageColumn = new QWidget;
    auto *column = new QVBoxLayout(messageColumn);
    column->setContentsMargins(0, 0, 0, 0);
    column->setSpacing(6);
    column->addWidget(new QLabel(tr("Message")));
    m_message = new MessageEditor;
    m_message->setFixedHeight(190);
    column->addWidget(m_message);
    text->addRow(messageColumn);
    auto *actions = new QWidget;
    auto *actionRow = new QHBoxLayout(actions);
    actionRow->setContentsMargins(0, 0, 0, 0);
    m_placeholderButton = new QPushButton(tr("Insert Placeholder"));
    m_placeholderButton->setObjectName(QStringLiteral("insertPlaceholder"));
    // In a dialog a push button is auto-default, and Return in the subject field could press it.
    m_placeholderButton->setAutoDefault(false);
    m_placeholders = new QMenu(m_placeholderButton);
    m_placeholderButton->setMenu(m_placeholders);
    actionRow->addWidget(m_placeholderButton);
    actionRow->addStretch(1);
    m_restore = new QPushButton(tr("Restore Default"));
    m_restore->setObjectName(QStringLiteral("restoreDefault"));
    m_restore->setAutoDefault(false);
    actionRow->addWidget(m_restore);
    text->addRow(actions);
    addFooter(tr("Placeholders such as {number} and {total} are filled in for each document. "
                 "Your email app adds your signature."));

    QFormLayout *example = addSection(tr("Example"));
    auto *exampleBox = new QWidget;
    auto *exampleColumn = new QVBoxLayout(exampleBox);
    exampleColumn->setContentsMargins(0, 4, 0, 4);
    exampleColumn->setSpacing(8);
    m_exampleSubject = new QLabel;
    m_exampleSubject->setObjectName(QStringLiteral("exampleSubject"));
    QFont bold = m_exampleSubject->font();
    bold.setBold(true);
    m_exampleSubject->setFont(bold);
    m_exampleBody = new QLabel;
    m_exampleBody->setObjectName(QStringLiteral("exampleBody"));
    for (QLabel *label : {m_exampleSubject, m_exampleBody}) {
        // The texts are the user's own, so anything that looks like a tag has to appear as typed.
        label->setTextFormat(Qt::PlainText);
        label->setWordWrap(true);
        label->setTextInteractionFlags(Qt::TextSelectableByMouse);
        exampleColumn->addWidget(label);
    }
    example->addRow(exampleBox);
    alignLabels();

    // activated comes from a choice by the user and not from setCurrentIndex(), so refresh() can
    // move the pickers without calling back into setKind() or setLanguage().
    connect(m_kindPicker, &QComboBox::activated, this, [this](int index) {
        if (const std::optional<EmailKind> kind
            = emailKindFromRawValue(m_kindPicker->itemData(index).toInt()))
            setKind(*kind);
    });
    // This picker has no separator, so an item's index equals its position in
    // allDocumentLanguages; adding other items would break that.
    connect(m_languagePicker, &QComboBox::activated, this, [this](int index) {
        setLanguage(allDocumentLanguages.at(size_t(index)));
    });
    // textEdited reports typing but not setText(), which keeps refresh() from saving what it
    // shows. The half that wasn't edited is read from the templates again, because subject and
    // body are saved together.
    connect(m_subject, &QLineEdit::textEdited, this,
        [this](const QString &subject) { save({subject, currentText().body}); });
    connect(m_message, &MessageEditor::textEdited, this,
        [this](const QString &body) { save({currentText().subject, body}); });
    connect(m_restore, &QPushButton::clicked, this, &EmailSettings::restoreDefault);
    if (Context *context = this->context())
        connect(context, &Context::objectsDidChange, this, &EmailSettings::refresh);

    // The constructor fills the menu itself, since setKind() returns early for the kind that is
    // already set.
    fillPlaceholderMenu();
    refresh();
}

// While nothing is picked, this follows the business, so a change of its language shows at the
// next refresh().
DocumentLanguage EmailSettings::language() const
{
    return m_language.value_or(m_business->language());
}

void EmailSettings::setKind(EmailKind kind)
{
    // The picker also reports a choice of the item already shown; there is nothing to rebuild
    // then.
    if (m_kind == kind)
        return;
    m_kind = kind;
    // The available placeholders depend on the kind alone, which is why setLanguage() leaves the
    // menu as it is.
    fillPlaceholderMenu();
    refresh();
}

void EmailSettings::setLanguage(DocumentLanguage language)
{
    // Picked once, the pane no longer follows the business's language.
    m_language = language;
    // Refreshes even if the shown language is the same: choosing it still pins the pane to it.
    refresh();
}

Context *EmailSettings::context() const
{
    return m_business->managedObjectContext();
}

EmailText EmailSettings::currentText() const
{
    return EmailTemplates::text(m_kind, language(), context());
}

// Without a context nothing is written, and refresh() returns early too. Otherwise refresh()
// updates the header, the restore button and the example to the text just saved.
void EmailSettings::save(const EmailText &text)
{
    if (Context *context = this->context())
        EmailTemplates::set(text, m_kind, language(), context, m_clock());
    refresh();
}

void EmailSettings::restoreDefault()
{
    if (Context *context = this->context())
        EmailTemplates::restoreDefault(m_kind, language(), context);
    refresh();
}

void EmailSettings::fillPlaceholderMenu()
{
    // Deletes the old actions, which the menu owns, and their connections with them.
    m_placeholders->clear();
    for (const EmailPlaceholder placeholder : availablePlaceholders(m_kind)) {
        const QString tokenText = token(placeholder);
        // Only the menu title gets its "&" doubled, since menus take a single one as a mnemonic
        // marker. The token handed to the editor stays unchanged.
        QString titleText = tokenText + QStringLiteral(" \u2013 ") + summary(placeholder);
        QAction *item = m_placeholders->addAction(titleText.replace(QLatin1Char('&'),
            QStringLiteral("&&")));
        connect(item, &QAction::triggered, this,
            [this, tokenText] { m_message->setInsertion(tokenText); });
    }
}

void EmailSettings::refresh()
{
    // The business was merged away by the sync clean-up: the texts stay as shown until the
    // window is made again over the business that is left.
    if (!context())
        return;
    const DocumentLanguage shown = language();
    // Looked up by data because of the separator among the kinds.
    const int kindIndex = m_kindPicker->findData(int(rawValue(m_kind)));
    if (m_kindPicker->currentIndex() != kindIndex)
        m_kindPicker->setCurrentIndex(kindIndex);
    const int languageIndex = m_languagePicker->findData(rawValue(shown));
    if (m_languagePicker->currentIndex() != languageIndex)
        m_languagePicker->setCurrentIndex(languageIndex);

    // Read anew each time, so edits made here and changes from elsewhere are shown alike.
    const EmailText text = currentText();
    const bool customized = EmailTemplates::isCustomized(m_kind, shown, context());
    m_textSection->setHeaderText(customized ? tr("Your text") : tr("Default text"));
    // setText() would put the cursor at the end, even with the same text. After a letter typed in
    // the middle, the saved subject equals the field and the cursor stays.
    if (m_subject->text() != text.subject)
        m_subject->setText(text.subject);
    m_message->setText(text.body);
    // There is something to restore only when this kind and language have a text of their own.
    m_restore->setEnabled(customized);

    // The example is filled in the shown language and not in the business's, from the text as it
    // stands now, so it follows each edit.
    const EmailText filled = EmailDraft::fill(
        text, EmailDraft::sampleValues(m_kind, shown, *m_business, m_clock()));
    if (m_exampleSubject->text() != filled.subject)
        m_exampleSubject->setText(filled.subject);
    if (m_exampleBody->text() != filled.body)
        m_exampleBody->setText(filled.body);
}

#include "moc_EmailSettings.cpp"
