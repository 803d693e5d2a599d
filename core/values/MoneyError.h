#pragma once

#include <QString>

#include <exception>

// A broken precondition of Money's operators: amounts of different currencies
// combined, a result beyond 64 bits, or the smallest amount negated.
class MoneyError : public std::exception
{
public:
    enum class Reason { differentCurrencies, overflow };

    explicit MoneyError(Reason reason)
        : m_reason(reason)
    { }

    [[nodiscard]] Reason reason() const { return m_reason; }

    [[nodiscard]] QString message() const
    {
        switch (m_reason) {
        case Reason::differentCurrencies:
            return QStringLiteral("Amounts in different currencies cannot be combined.");
        case Reason::overflow:
            break;
        }
        return QStringLiteral("The amount is too large.");
    }

    const char *what() const noexcept override
    {
        return m_reason == Reason::differentCurrencies ? "different currencies" : "overflow";
    }

private:
    Reason m_reason;
};
