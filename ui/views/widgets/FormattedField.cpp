#include "ui/views/widgets/FormattedField.h"

#include "ui/views/widgets/FormattingError.h"
#include "ui/views/widgets/MoneyStyle.h"
#include "ui/views/widgets/PercentStyle.h"
#include "ui/views/widgets/QuantityStyle.h"

#include <algorithm>
#include <cstdint>
#include <utility>

namespace {

// Styles whose values are 64-bit already.
template<class Style>
FormattedField::Format through(const Style &style)
{
    return {
        [style](qint64 value) { return style.format(value); },
        [strategy = style.parseStrategy()](const QString &text) { return strategy.parse(text); },
    };
}

} // namespace

FormattedField::Format FormattedField::money(const MoneyStyle &style)
{
    return through(style);
}

FormattedField::Format FormattedField::percent(const PercentStyle &style)
{
    // Basis points are 32-bit; a wider value set from outside shows as the nearest limit.
    return {
        [style](qint64 value) {
            return style.format(int32_t(std::clamp<qint64>(value, INT32_MIN, INT32_MAX)));
        },
        [strategy = style.parseStrategy()](const QString &text) { return strategy.parse(text); },
    };
}

FormattedField::Format FormattedField::quantity(const QuantityStyle &style)
{
    return through(style);
}

FormattedField::FormattedField(Format format, QWidget *parent)
    : QLineEdit(parent)
    , m_format(std::move(format))
{
    showValue();
    connect(this, &QLineEdit::editingFinished, this, &FormattedField::commit);
}

void FormattedField::setValue(qint64 value)
{
    if (m_value == value)
        return;
    m_value = value;
    showValue();
    emit valueChanged(m_value);
}

void FormattedField::setFormat(Format format)
{
    m_format = std::move(format);
    showValue();
}

std::optional<qint64> FormattedField::typedValue() const
{
    try {
        return m_format.parse(text());
    } catch (const FormattingError &) {
        return std::nullopt;
    }
}

void FormattedField::commit()
{
    // Text that is no value keeps the value; the text below shows it again.
    if (const std::optional<qint64> typed = typedValue(); typed && *typed != m_value) {
        m_value = *typed;
        emit valueChanged(m_value);
    }
    // The text is the value's again: a later change from outside may show itself.
    setModified(false);
    showValue();
}

void FormattedField::showValue()
{
    const QString shown = m_format.format(m_value);
    // Setting equal text would still move the cursor and reset undo.
    if (text() != shown)
        setText(shown);
}

#include "moc_FormattedField.cpp"
