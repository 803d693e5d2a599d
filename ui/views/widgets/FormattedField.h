#pragma once

#include <QLineEdit>

#include <functional>
#include <optional>

class MoneyStyle;
class PercentStyle;
class QuantityStyle;

// A text field bound to an integer value through a format style: it shows the formatted
// value and commits what the user typed when editing finishes (Return or leaving the field).
// Text that does not parse never reaches the value: the field shows the old value again.
class FormattedField : public QLineEdit
{
    Q_OBJECT
    Q_PROPERTY(qint64 value READ value WRITE setValue NOTIFY valueChanged)

public:
    struct Format
    {
        std::function<QString(qint64)> format;
        // Throws FormattingError for text that is not a value.
        std::function<qint64(const QString &)> parse;
    };

    [[nodiscard]] static Format money(const MoneyStyle &style);
    [[nodiscard]] static Format percent(const PercentStyle &style);
    [[nodiscard]] static Format quantity(const QuantityStyle &style);

    explicit FormattedField(Format format, QWidget *parent = nullptr);

    [[nodiscard]] qint64 value() const { return m_value; }
    // The value the text holds now, before editing ends; absent for text that is no value.
    [[nodiscard]] std::optional<qint64> typedValue() const;
    void setValue(qint64 value);
    // A new style (another currency) keeps the value and shows it anew.
    void setFormat(Format format);

signals:
    // On every real change, whether typed or set.
    void valueChanged(qint64 value);

private:
    void commit();
    void showValue();

    Format m_format;
    qint64 m_value = 0;
};
