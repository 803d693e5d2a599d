#pragma once

#include "core/documents/Totals.h"

#include <QList>
#include <QLocale>
#include <QString>
#include <QWidget>

class Discount;
class Document;
class QLabel;
class QVBoxLayout;

// The figures of the open document beside its discounts and fees: subtotal, each discount
// and fee, net, tax per rate (or the exemption) and the total, money in the document's
// currency. It shows what it is given and reads nothing by itself.
class TotalsPanel : public QWidget
{
    Q_OBJECT

public:
    static constexpr int fixedWidth = 340;

    // One line of the panel, top to bottom.
    struct Line
    {
        enum class Kind { figure, divider, note, total };
        Kind kind = Kind::figure;
        QString title;
        // Formatted money; empty for dividers and notes.
        QString amount;

        bool operator==(const Line &) const = default;
    };

    explicit TotalsPanel(QWidget *parent = nullptr);

    // The discount's title ("Discount" when it has none), a percentage's rate after it:
    // "Discount 10%", "Early payment 2%", "Early payment" for a fixed amount.
    [[nodiscard]] static QString discountTitle(const Discount &discount);
    // What the panel shows for the document, amounts formatted in `locale`.
    [[nodiscard]] static QList<Line> lines(const Document &document,
        const Totals::Result &totals, const QString &taxLabel, const QLocale &locale = QLocale());

    [[nodiscard]] const QList<Line> &shownLines() const { return m_lines; }
    // Shows the lines anew; rows whose kind stays keep their widgets and change their text.
    void setFigures(
        const Document &document, const Totals::Result &totals, const QString &taxLabel);

private:
    struct Row
    {
        QWidget *widget = nullptr;
        QLabel *title = nullptr;
        QLabel *amount = nullptr;
    };

    [[nodiscard]] Row makeRow(Line::Kind kind);

    QVBoxLayout *const m_layout;
    QList<Line> m_lines;
    QList<Row> m_rows;
};
