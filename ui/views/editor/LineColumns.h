#pragma once

#include <QWidget>

class QLabel;

// The headings over the line rows, in the columns of LineLayout; a tax-exempt document has no
// tax column, and the other columns keep their widths.
class LineColumns : public QWidget
{
    Q_OBJECT

public:
    explicit LineColumns(bool exempt, QWidget *parent = nullptr);

    [[nodiscard]] bool isExempt() const { return m_exempt; }
    void setExempt(bool exempt);

private:
    QLabel *const m_tax;
    bool m_exempt = false;
};
