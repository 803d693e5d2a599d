#pragma once

#include <QString>
#include <QWidget>

#include <cstdint>

class Bindings;
class Discount;
class FormattedField;
class QButtonGroup;
class QLabel;
class QLineEdit;
class QToolButton;

// One discount of the open document: title, kind (a percentage or an amount of the
// document's currency), the value of that kind, its effect on the document and a remove
// button. Fields write straight into the record and only what the user changed; switching
// the kind keeps both values, so switching back shows the earlier one.
class DiscountRow : public QWidget
{
    Q_OBJECT

public:
    static constexpr int percentWidth = 80;
    static constexpr int amountWidth = 100;
    static constexpr int effectWidth = 100;

    // `discount` must outlive the row (its context keeps it).
    DiscountRow(Discount *discount, const QString &currencyCode, QWidget *parent = nullptr);

    [[nodiscard]] Discount *discount() const { return m_discount; }

    void setCurrencyCode(const QString &currencyCode);
    // The discount's computed amount; the row shows it negated.
    void setAmount(int64_t amount);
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
    void showEffect();
    void setKind(int16_t kindRaw);
    void showKind();

    Discount *const m_discount;
    QString m_currencyCode;
    int64_t m_amount = 0;
    Bindings *m_bindings; // null once detached
    QLineEdit *const m_title;
    QButtonGroup *const m_kind;
    QToolButton *const m_fixedSegment;
    FormattedField *const m_percent;
    FormattedField *const m_fixedAmount;
    QLabel *const m_effect;
    QToolButton *const m_remove;
    qsizetype m_number = 0;
};
