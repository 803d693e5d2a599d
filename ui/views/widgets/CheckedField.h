#pragma once

#include <QString>
#include <QWidget>

#include <functional>

class QLabel;
class QLineEdit;

// A text field with a warning line under it while its text fails a check. Invalid text is
// never blocked, only marked; an empty field (or one of spaces) never shows the warning.
class CheckedField : public QWidget
{
    Q_OBJECT
    Q_PROPERTY(QString text READ text WRITE setText NOTIFY textChanged)

public:
    using Check = std::function<bool(const QString &)>;

    // `title` is the field's label (its accessible name; the caller's form shows it).
    CheckedField(QString title, const QString &text, const QString &prompt, Check isValid,
        const QString &warning, QWidget *parent = nullptr);

    [[nodiscard]] QString title() const { return m_title; }
    [[nodiscard]] QString text() const;
    void setText(const QString &text);
    [[nodiscard]] bool showsWarning() const;

    [[nodiscard]] QLineEdit *lineEdit() const { return m_field; }

signals:
    void textChanged(const QString &text);

private:
    void updateWarning();

    const QString m_title;
    const Check m_isValid;
    QLineEdit *const m_field;
    QLabel *const m_warning;
};
