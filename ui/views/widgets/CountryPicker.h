#pragma once

#include <QComboBox>
#include <QString>

// A picker of a country code: "None" for the empty code, then every country by its
// localized name.
class CountryPicker : public QComboBox
{
    Q_OBJECT
    Q_PROPERTY(QString code READ code WRITE setCode NOTIFY codeChanged)

public:
    explicit CountryPicker(const QString &code, QWidget *parent = nullptr);

    [[nodiscard]] static QString title();

    [[nodiscard]] QString code() const { return m_code; }
    void setCode(const QString &code);

signals:
    void codeChanged(const QString &code);

private:
    void showCode();

    // Kept even when no entry carries it, so that an unknown stored code is not lost.
    QString m_code;
};
