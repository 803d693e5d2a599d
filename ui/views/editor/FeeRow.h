#pragma once

#include <QList>
#include <QString>
#include <QWidget>

#include <cstdint>

class Bindings;
class Fee;
class FormattedField;
class QLineEdit;
class QToolButton;
class TaxRatePicker;

// One fee of the open document: title, amount, tax rate (not while the document is tax
// exempt) and a remove button. Fields write straight into the record and only what the
// user changed.
class FeeRow : public QWidget
{
    Q_OBJECT

public:
    static constexpr int amountWidth = 100;
    static constexpr int rateWidth = 76;

    // `fee` must outlive the row (its context keeps it). `rates` are the business's rates
    // in basis points.
    FeeRow(Fee *fee, const QString &currencyCode, bool exempt, const QList<int32_t> &rates,
        QWidget *parent = nullptr);

    [[nodiscard]] Fee *fee() const { return m_fee; }

    void setCurrencyCode(const QString &currencyCode);
    void setExempt(bool exempt);
    void setRates(const QList<int32_t> &rates);
    // Shows the record's values where a control shows something else.
    void refresh();
    // The row's place in its list, from 1, which names its controls while it has no title.
    void setNumber(qsizetype number);
    // Stops writing into the record, for a row that is going away.
    void detach();

signals:
    void removeRequested();

private:
    void showNames();
    Fee *const m_fee;
    QString m_currencyCode;
    Bindings *m_bindings; // null once detached
    QLineEdit *const m_title;
    FormattedField *const m_amount;
    TaxRatePicker *const m_rate;
    QToolButton *const m_remove;
    qsizetype m_number = 0;
};
