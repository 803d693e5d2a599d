/*
 * Shows a document's totals in two steps. lines() works out a flat list of typed lines without
 * touching a widget, and setFigures compares that list with the one shown and changes only the
 * rows that differ. m_lines and m_rows run in parallel, with the same length and kinds after each
 * call. makeRow decides from a line's kind which labels its row has.
 */
#include "ui/views/editor/TotalsPanel.h"

#include "ui/views/widgets/Appearance.h"
#include "ui/views/widgets/ElidingLabel.h"

#include "core/documents/DocumentFigures.h"
#include "core/model/Discount.h"
#include "core/model/Document.h"
#include "core/model/Fee.h"
#include "core/model/Saturating.h"
#include "core/values/Percent.h"

#include <QFrame>
#include <QHBoxLayout>
#include <QLabel>
#include <QVBoxLayout>

TotalsPanel::TotalsPanel(QWidget *parent)
    : QWidget(parent)
    , m_layout(new QVBoxLayout(this))
{
    setObjectName(QStringLiteral("totals"));
    setFixedWidth(fixedWidth);
    m_layout->setContentsMargins(0, 0, 0, 0);
    m_layout->setSpacing(8);
    // Stays last, below the rows: setFigures inserts row i at layout index i, which holds only
    // while nothing else stands before the rows.
    m_layout->addStretch();
}

QString TotalsPanel::discountTitle(const Discount &discount)
{
    QString title = discount.title().isEmpty() ? tr("Discount") : discount.title();
    // The percentage follows a title the user gave as well as the default one.
    if (DocumentFigures::discountKind(discount) == Totals::DiscountKind::percentage)
        title += u' ' + Percent::format(discount.basisPoints());
    return title;
}

QList<TotalsPanel::Line> TotalsPanel::lines(const Document &document,
    const Totals::Result &totals, const QString &taxLabel, const QLocale &locale)
{
    const auto money = [&](int64_t minorUnits) {
        return document.money(minorUnits).formatted(locale);
    };
    QList<Line> result;
    result.append({Line::Kind::figure, tr("Subtotal"), money(totals.subtotal)});
    const QList<Discount *> discounts = document.sortedDiscounts();
    for (qsizetype i = 0; i < discounts.size(); ++i) {
        // Amounts belong to the sorted discounts by position; a discount without an amount in the
        // totals shows zero.
        const int64_t amount = i < totals.discountAmounts.size() ? totals.discountAmounts[i] : 0;
        // Shown as a deduction: an amount of 500 becomes -500. A plain minus would overflow for
        // the lowest int64_t.
        result.append({Line::Kind::figure, discountTitle(*discounts[i]),
            money(Saturating::subtract(0, amount))});
    }
    for (const Fee *fee : document.sortedFees()) {
        result.append({Line::Kind::figure, fee->title().isEmpty() ? tr("Fee") : fee->title(),
            money(fee->amountMinorUnits())});
    }
    // Tests the sums, not the lists: a discount of zero has its own line above but brings no Net
    // line.
    if (totals.totalDiscount != 0 || totals.totalFees != 0) {
        result.append({Line::Kind::divider, {}, {}});
        result.append({Line::Kind::figure, tr("Net"), money(totals.net)});
    }
    // An exempt document gets this one note in place of its tax lines, whatever taxLines holds.
    if (document.taxExempt()) {
        result.append({Line::Kind::note, tr("No %1").arg(taxLabel), {}});
    } else {
        for (const Totals::TaxLine &tax : totals.taxLines) {
            // A rate of 1900 basis points on a base of 10000 with a tax of 1900 gives a title with
            // 19 percent and 100.00, and 19.00 as the amount, in a currency with two decimals.
            result.append({Line::Kind::figure,
                tr("%1 %2 on %3").arg(taxLabel, Percent::format(tax.basisPoints), money(tax.base)),
                money(tax.tax)});
        }
    }
    result.append({Line::Kind::divider, {}, {}});
    result.append({Line::Kind::total, tr("Total"), money(totals.total)});
    return result;
}

void TotalsPanel::setFigures(
    const Document &document, const Totals::Result &totals, const QString &taxLabel)
{
    const QList<Line> wanted = lines(document, totals, taxLabel);
    if (wanted == m_lines)
        return;
    // Rows are matched by position: a row keeps its widget while its kind stays.
    for (qsizetype i = 0; i < wanted.size(); ++i) {
        // From the first row of another kind on, all rows are built again. If a discount joins a
        // document that had none, row 1 may turn from divider to figure, and then only the
        // Subtotal row survives. After the resize, each later i equals m_rows.size(), so the old
        // kinds in m_lines are not compared with new rows.
        if (i < m_rows.size() && m_lines[i].kind != wanted[i].kind) {
            for (qsizetype j = i; j < m_rows.size(); ++j)
                delete m_rows[j].widget;
            m_rows.resize(i);
        }
        if (i == m_rows.size()) {
            m_rows.append(makeRow(wanted[i].kind));
            m_layout->insertWidget(int(i), m_rows.last().widget);
        }
        const Row &row = m_rows[i];
        // Dividers have neither label and notes have no amount, hence the null checks.
        if (row.title && row.title->text() != wanted[i].title) {
            row.title->setText(wanted[i].title);
            row.title->setToolTip(wanted[i].title);
        }
        if (row.amount && row.amount->text() != wanted[i].amount)
            row.amount->setText(wanted[i].amount);
    }
    // Removes rows left over when the new list is shorter. Deleting a widget also takes it out of
    // the layout, so the indexes stay right.
    for (qsizetype j = wanted.size(); j < m_rows.size(); ++j)
        delete m_rows[j].widget;
    m_rows.resize(wanted.size());
    // Last, because the loop above still needs the old kinds.
    m_lines = wanted;
}

TotalsPanel::Row TotalsPanel::makeRow(Line::Kind kind)
{
    Row row;
    if (kind == Line::Kind::divider) {
        auto *line = new QFrame(this);
        line->setFrameShape(QFrame::HLine);
        line->setFrameShadow(QFrame::Plain);
        // A plain QFrame line is drawn in WindowText, so the text colour at 15 percent opacity
        // gives a faint divider on light and dark backgrounds alike.
        QColor colour = palette().color(QPalette::WindowText);
        colour.setAlphaF(0.15f);
        QPalette linePalette = line->palette();
        linePalette.setColor(QPalette::WindowText, colour);
        line->setPalette(linePalette);
        row.widget = line;
        return row;
    }
    row.widget = new QWidget(this);
    auto *layout = new QHBoxLayout(row.widget);
    layout->setContentsMargins(0, 0, 0, 0);
    row.title = new ElidingLabel(row.widget);
    row.title->setAlignment(Qt::AlignLeft | Qt::AlignVCenter);
    // The title takes the spare width, so a long one gives way before the amount does.
    layout->addWidget(row.title, 1);
    if (kind == Line::Kind::note) {
        Appearance::setTextColor(*row.title, Appearance::secondaryTextColor(*this));
        return row;
    }
    row.amount = new QLabel(row.widget);
    row.amount->setTextFormat(Qt::PlainText);
    row.amount->setAlignment(Qt::AlignRight | Qt::AlignVCenter);
    layout->addWidget(row.amount);
    if (kind == Line::Kind::total) {
        // Only the total has the heading font, and its title keeps the normal text colour; the
        // titles of figures and notes are secondary.
        const QFont font = Appearance::headingFont(this->font());
        row.title->setFont(font);
        row.amount->setFont(font);
    } else {
        Appearance::setTextColor(*row.title, Appearance::secondaryTextColor(*this));
    }
    return row;
}

#include "moc_TotalsPanel.cpp"
