/*
 * Turns a list of document rows into one line of labels: a count, a total per currency and, for
 * invoices, the amounts due per currency. Both setRows overloads get their sums from
 * DocumentFilter and hand them to showSums, which formats them and passes the texts to fill. The
 * amount labels are kept between calls and reused, so each call must set or hide every one of
 * them. texts() reads the result back from the labels themselves.
 */
#include "ui/views/documents/DocumentSummaryBar.h"

#include "ui/models/documents/DocumentListModel.h"
#include "ui/views/widgets/Appearance.h"

#include "core/documents/DocumentFilter.h"
#include "core/values/Money.h"

#include <QHBoxLayout>
#include <QLabel>

#include <algorithm>

namespace {

constexpr int spacing = 16;

// The sums as money texts, ordered by currency code.
QStringList amountTexts(const QHash<QString, int64_t> &sums, const QLocale &locale)
{
    // A QHash has no fixed key order; without the sort, the currencies could swap places between
    // updates.
    QStringList codes = sums.keys();
    std::sort(codes.begin(), codes.end());
    QStringList texts;
    for (const QString &code : codes)
        texts.append(Money(sums.value(code), code.toUpper()).formatted(locale));
    return texts;
}

} // namespace

// Any kind other than quote counts as invoice. The labels are made in the initializer list, which
// works because the QWidget base that becomes their parent is built first.
DocumentSummaryBar::DocumentSummaryBar(DocumentKind listKind, QLocale locale, QWidget *parent)
    : QWidget(parent)
    , m_listKind(listKind == DocumentKind::quote ? DocumentKind::quote : DocumentKind::invoice)
    , m_locale(std::move(locale))
    , m_count(makeLabel(false))
    , m_totals(new QHBoxLayout)
    , m_openTitle(makeLabel(false))
    , m_open(new QHBoxLayout)
{
    setObjectName(QStringLiteral("summaryBar"));
    m_count->setObjectName(QStringLiteral("summaryCount"));
    // A text of its own, so that it reads on its own to accessibility.
    m_openTitle->setObjectName(QStringLiteral("summaryOpen"));
    m_openTitle->setText(tr("Open:"));
    m_openTitle->setAccessibleName(m_openTitle->text());
    m_openTitle->hide();

    m_totals->setSpacing(spacing);
    m_open->setSpacing(spacing);
    auto *layout = new QHBoxLayout(this);
    layout->setContentsMargins(16, 6, 16, 6);
    layout->setSpacing(spacing);
    layout->addWidget(m_count);
    layout->addLayout(m_totals);
    layout->addStretch(1);
    layout->addWidget(m_openTitle);
    layout->addLayout(m_open);
    // Gives the bar its count text for an empty list before the first real rows arrive.
    setRows({});
}

QStringList DocumentSummaryBar::texts() const
{
    QStringList result {m_count->text()};
    for (const QList<QLabel *> *labels : {&m_totalLabels, &m_openLabels}) {
        if (labels == &m_openLabels && !m_openTitle->isHidden())
            result.append(m_openTitle->text());
        for (const QLabel *label : *labels) {
            // isHidden() looks at the label's own state, not its parent's, so the texts can be
            // read before the bar is on screen.
            if (!label->isHidden())
                result.append(label->text());
        }
    }
    return result;
}

void DocumentSummaryBar::setRows(const QList<DocumentRow> &rows)
{
    showSums(rows.size(), DocumentFilter::sums(rows));
}

void DocumentSummaryBar::setRows(
    const QList<DocumentRow> &rows, const std::vector<qsizetype> &positions)
{
    showSums(qsizetype(positions.size()), DocumentFilter::sums(rows, positions));
}

void DocumentSummaryBar::showSums(qsizetype rows, const DocumentFilter::Sums &sums)
{
    const QString count = DocumentListModel::countText(rows, m_listKind);
    if (m_count->text() != count) {
        m_count->setText(count);
        m_count->setAccessibleName(count);
    }
    fill(m_totals, m_totalLabels, amountTexts(sums.totals, m_locale));
    // For quotes the list stays empty, which hides the title and any amounts after it.
    const QStringList open = m_listKind == DocumentKind::invoice
        ? amountTexts(sums.amountsDue, m_locale)
        : QStringList();
    m_openTitle->setHidden(open.isEmpty());
    fill(m_open, m_openLabels, open);
}

void DocumentSummaryBar::fill(QHBoxLayout *layout, QList<QLabel *> &labels, const QStringList &texts)
{
    // Labels are added but never removed. With three labels and one text, the first is updated and
    // the other two are hidden, ready for a later call.
    while (labels.size() < texts.size()) {
        labels.append(makeLabel(true));
        layout->addWidget(labels.last());
    }
    for (int i = 0; i < labels.size(); ++i) {
        QLabel *label = labels[i];
        if (i >= texts.size()) {
            label->hide();
            continue;
        }
        if (label->text() != texts[i]) {
            label->setText(texts[i]);
            label->setAccessibleName(texts[i]);
        }
        // Needed for reused labels too, since an earlier call with fewer texts may have hidden
        // this one.
        label->show();
    }
}

QLabel *DocumentSummaryBar::makeLabel(bool amount)
{
    auto *label = new QLabel(this);
    label->setTextFormat(Qt::PlainText);
    QFont font = Appearance::calloutFont(label->font());
    if (amount)
        font.setWeight(QFont::Medium);
    label->setFont(font);
    Appearance::setTextColor(*label, Appearance::secondaryTextColor(*this));
    return label;
}

#include "moc_DocumentSummaryBar.cpp"
