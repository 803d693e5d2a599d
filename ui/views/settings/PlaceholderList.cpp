/*
 * Lays out a fixed two-column table of pattern placeholders and what they stand for. The rows are
 * handed in by the caller, and patternRows() supplies the set that the numbering pane shows. The
 * labels are built once in the constructor, so a different list needs a new widget.
 */
#include "ui/views/settings/PlaceholderList.h"

#include "ui/views/widgets/Appearance.h"

#include <QGridLayout>
#include <QLabel>

PlaceholderList::PlaceholderList(const QList<Row> &rows, QWidget *parent)
    : QWidget(parent)
    , m_rows(rows)
{
    setObjectName(QStringLiteral("placeholderList"));
    auto *grid = new QGridLayout(this);
    grid->setContentsMargins(0, 4, 0, 4);
    grid->setHorizontalSpacing(16);
    grid->setVerticalSpacing(6);
    const QFont callout = Appearance::calloutFont(font());
    // Derived from the callout font, so that both columns start from the same base.
    const QFont mono = Appearance::monospacedFont(callout);
    for (qsizetype i = 0; i < rows.size(); ++i) {
        auto *token = new QLabel(rows[i].token, this);
        // Plain text shows the braces and signs of a token exactly as they must be typed.
        token->setTextFormat(Qt::PlainText);
        token->setFont(mono);
        auto *description = new QLabel(rows[i].description, this);
        description->setTextFormat(Qt::PlainText);
        description->setFont(callout);
        Appearance::setTextColor(*description, Appearance::secondaryTextColor(*this));
        grid->addWidget(token, int(i), 0, Qt::AlignLeading | Qt::AlignVCenter);
        grid->addWidget(description, int(i), 1, Qt::AlignLeading | Qt::AlignVCenter);
    }
    // Spare width goes to the descriptions, which keeps them next to their tokens.
    grid->setColumnStretch(1, 1);
}

QList<PlaceholderList::Row> PlaceholderList::patternRows()
{
    // The tokens are literals because they are syntax, while the descriptions are translated. The
    // date examples share one day, 2026-10-05: {yy} gives 26, {mm} 10 and {dd} 05.
    return {
        {QStringLiteral("{yyyy} {yy}"), tr("Year: 2026, 26")},
        {QStringLiteral("{mm} {dd}"), tr("Month and day: 10, 05")},
        {QStringLiteral("{q}"), tr("Quarter: 1\u20134")},
        {QStringLiteral("{client}"), tr("The client's number")},
        {QStringLiteral("{###}"), tr("Counter, never restarts (# = digits)")},
        {QStringLiteral("{###,y} {###,q}"), tr("Counter that restarts every year, quarter\u2026")},
        {QStringLiteral("{###,m} {###,d}"), tr("\u2026every month, every day")},
        {QStringLiteral("{###,c}"), tr("Counter per client")},
        {QStringLiteral("{number} {type} {client}"),
            tr("File names: number, Invoice/Quote, client")},
        {QStringLiteral("{title} {business} {date}"),
            tr("File names: title, your name, 2026-10-05")},
    };
}

#include "moc_PlaceholderList.cpp"
