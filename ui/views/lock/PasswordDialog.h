#pragma once

#include <QByteArray>
#include <QDialog>
#include <QString>

class QLineEdit;

// Asks for the login password: "Quillmoor is trying to <reason>." The typed text leaves the
// dialog only through takePassword(), which empties the field.
class PasswordDialog : public QDialog
{
    Q_OBJECT

public:
    explicit PasswordDialog(const QString &reason, QWidget *parent = nullptr);
    ~PasswordDialog() override;

    // The password as UTF-8; the field is cleared.
    [[nodiscard]] QByteArray takePassword();

    [[nodiscard]] QLineEdit *passwordField() const { return m_password; }

protected:
    void done(int result) override;

private:
    QLineEdit *const m_password;
};
