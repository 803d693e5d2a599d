/*
 * Lays out the heading labels in the column order, widths and spacing of a line row, with blank
 * widgets where a row has its drag handle and its menu button. The tax label is kept as a member
 * because setExempt() shows and hides it later.
 */
#include "ui/views/editor/LineColumns.h"

#include "ui/views/editor/LineLayout.h"
#include "ui/views/widgets/Appearance.h"

#include <QHBoxLayout>
#include <QLabel>

namespace {

// A width of 0 leaves the label unfixed; "Item" uses that and takes the leftover width through its
// stretch of 1.
QLabel *heading(const QString &text, int width, Qt::Alignment alignment, QWidget *parent)
{
    auto *label = new QLabel(text, parent);
    label->setTextFormat(Qt::PlainText);
    label->setFont(Appearance::subheadlineFont(parent->font()));
    Appearance::setTextColor(*label, Appearance::secondaryTextColor(*parent));
    label->setAlignment(alignment | Qt::AlignVCenter);
    if (width > 0)
        label->setFixedWidth(width);
    return label;
}

} // namespace

LineColumns::LineColumns(bool exempt, QWidget *parent)
    : QWidget(parent)
    , m_tax(heading(tr("Tax"), LineLayout::tax, Qt::AlignLeading, this))
{
    setObjectName(QStringLiteral("lineColumns"));
    auto *layout = new QHBoxLayout(this);
    layout->setContentsMargins(0, 0, 0, 0);
    layout->setSpacing(LineLayout::spacing);
    auto *handle = new QWidget(this);
    handle->setFixedSize(LineLayout::handle, 1);
    layout->addWidget(handle);
    layout->addWidget(heading(tr("Item"), 0, Qt::AlignLeading, this), 1);
    layout->addWidget(heading(tr("Qty"), LineLayout::quantity, Qt::AlignTrailing, this));
    layout->addWidget(heading(tr("Unit"), LineLayout::unit, Qt::AlignLeading, this));
    layout->addWidget(heading(tr("Price"), LineLayout::price, Qt::AlignTrailing, this));
    layout->addWidget(m_tax);
    layout->addWidget(heading(tr("Amount"), LineLayout::amount, Qt::AlignTrailing, this));
    auto *menu = new QWidget(this);
    menu->setFixedSize(LineLayout::menu, 1);
    layout->addWidget(menu);
    setExempt(exempt);
}

void LineColumns::setExempt(bool exempt)
{
    m_exempt = exempt;
    // A hidden widget leaves the layout together with its spacing, so "Item" gains 76 + 8 = 84
    // pixels and the columns after it still line up with the rows'.
    m_tax->setVisible(!exempt);
}

#include "moc_LineColumns.cpp"
