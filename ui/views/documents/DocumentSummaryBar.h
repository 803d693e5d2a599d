#pragma once

#include "core/documents/DocumentFilter.h"
#include "core/documents/DocumentRow.h"
#include "core/model/DocumentKind.h"

#include <QList>
#include <QLocale>
#include <QStringList>
#include <QWidget>

#include <vector>

class QHBoxLayout;
class QLabel;

// The strip under a document table: how many documents the list shows, their totals per
// currency and, on the invoice list, what they still owe per currency. It sums exactly the
// rows it is given, with the sums saturating, so it always agrees with the table above it.
class DocumentSummaryBar : public QWidget
{
    Q_OBJECT

public:
    // `listKind` is invoice or quote; `locale` formats the amounts.
    explicit DocumentSummaryBar(
        DocumentKind listKind, QLocale locale = QLocale(), QWidget *parent = nullptr);

    [[nodiscard]] DocumentKind listKind() const { return m_listKind; }
    // The texts shown, left to right: the count, the totals, then "Open:" and the amounts due.
    [[nodiscard]] QStringList texts() const;

    // Labels are updated in place.
    void setRows(const QList<DocumentRow> &rows);
    // The rows at `positions`.
    void setRows(const QList<DocumentRow> &rows, const std::vector<qsizetype> &positions);

private:
    void showSums(qsizetype rows, const DocumentFilter::Sums &sums);
    // Shows `texts` in the layout's labels, adding or hiding labels as needed.
    void fill(QHBoxLayout *layout, QList<QLabel *> &labels, const QStringList &texts);
    [[nodiscard]] QLabel *makeLabel(bool amount);

    const DocumentKind m_listKind;
    const QLocale m_locale;
    QLabel *const m_count;
    QHBoxLayout *const m_totals;
    QLabel *const m_openTitle;
    QHBoxLayout *const m_open;
    QList<QLabel *> m_totalLabels;
    QList<QLabel *> m_openLabels;
};
