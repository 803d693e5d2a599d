#pragma once

#include "ui/views/widgets/ColumnWidths.h"

#include <QTableView>

#include <span>
#include <vector>

class QLabel;
class ReportTableModel;

// A report's table: fixed columns that never sort, no selection and no context menu; amounts
// aligned to the trailing edge, semibold or red as the model says, a dimmed caption under a
// cell's line. Rows are `rowHeight` high, two-line rows taller.
class ReportTableView : public QTableView
{
    Q_OBJECT

public:
    static constexpr int rowHeight = 26;
    static constexpr int headerHeight = 34;
    static constexpr ColumnWidth amountWidth {90, 130};

    // `widths` per column (a column beyond them gets an amount's width); the `stretch`
    // column takes the space left over.
    ReportTableView(ReportTableModel *model, std::span<const ColumnWidth> widths, int stretch,
        QWidget *parent = nullptr);

    [[nodiscard]] ReportTableModel *reportModel() const { return m_model; }
    // The height that shows every line without scrolling: the header and 26 per line.
    [[nodiscard]] int fittingHeight() const;

    // The line over a report that says what it counts: dimmed callout text, inset 16 by 8.
    [[nodiscard]] static QLabel *explanation(QWidget *parent);

private:
    void fitRows();
    void fitColumns();

    ReportTableModel *const m_model;
    const std::vector<ColumnWidth> m_widths;
    const int m_stretch;
    bool m_columnsFitted = false;
};
