/*
 * Builds the password prompt and controls how long the typed text stays in its field. Ok and
 * Cancel both close the dialog through done(), which empties the field unless the result is
 * Accepted. After an accepted close the text waits for takePassword(), and the destructor clears
 * whatever was never taken.
 */
#include "ui/views/lock/PasswordDialog.h"

#include "core/values/Identity.h"

#include <QDialogButtonBox>
#include <QLabel>
#include <QLineEdit>
#include <QPushButton>
#include <QVBoxLayout>

PasswordDialog::PasswordDialog(const QString &reason, QWidget *parent)
    : QDialog(parent)
    , m_password(new QLineEdit(this))
{
    setWindowTitle(Identity::productName());

    // Both values go into one arg() call, so a "%1" inside the reason is shown as it stands and
    // not filled in.
    auto *message
        = new QLabel(tr("%1 is trying to %2.").arg(Identity::productName(), reason), this);
    message->setTextFormat(Qt::PlainText);
    message->setWordWrap(true);
    message->setObjectName(QStringLiteral("passwordReason"));
    QFont bold = message->font();
    bold.setBold(true);
    message->setFont(bold);

    auto *instruction = new QLabel(tr("Enter your login password to allow this."), this);
    instruction->setTextFormat(Qt::PlainText);
    instruction->setWordWrap(true);

    m_password->setEchoMode(QLineEdit::Password);
    m_password->setObjectName(QStringLiteral("passwordField"));
    m_password->setAccessibleName(tr("Password"));
    m_password->setPlaceholderText(tr("Password"));
    // Keep the secret out of the clipboard and of input-method history.
    m_password->setContextMenuPolicy(Qt::NoContextMenu);
    m_password->setInputMethodHints(Qt::ImhHiddenText | Qt::ImhSensitiveData
        | Qt::ImhNoPredictiveText | Qt::ImhNoAutoUppercase);

    auto *buttons = new QDialogButtonBox(QDialogButtonBox::Ok | QDialogButtonBox::Cancel, this);
    QPushButton *ok = buttons->button(QDialogButtonBox::Ok);
    // Set by hand because textChanged doesn't fire for a field that starts out empty.
    ok->setEnabled(false);
    connect(m_password, &QLineEdit::textChanged, ok,
        [ok](const QString &text) { ok->setEnabled(!text.isEmpty()); });
    connect(buttons, &QDialogButtonBox::accepted, this, &QDialog::accept);
    connect(buttons, &QDialogButtonBox::rejected, this, &QDialog::reject);

    auto *layout = new QVBoxLayout(this);
    layout->addWidget(message);
    layout->addWidget(instruction);
    layout->addWidget(m_password);
    layout->addWidget(buttons);
    m_password->setFocus();
}

PasswordDialog::~PasswordDialog()
{
    m_password->clear();
}

// Reading empties the field, so a second call returns an empty array. Call it after the dialog was
// accepted: after a cancel, done() has already cleared the text.
QByteArray PasswordDialog::takePassword()
{
    QByteArray password = m_password->text().toUtf8();
    m_password->clear();
    return password;
}

void PasswordDialog::done(int result)
{
    // A cancelled prompt leaves nothing typed behind.
    if (result != QDialog::Accepted)
        m_password->clear();
    // Comes after the clearing because the base class emits finished() from here, and its
    // listeners should find a cancelled field already empty.
    QDialog::done(result);
}

#include "moc_PasswordDialog.cpp"
