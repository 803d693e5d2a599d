/*
 * Stacks a header label, a framed box holding the form layout, and footers in one vertical layout.
 * The constructor puts the header directly in that stack; adding an accessory later moves it into
 * a row of its own at the top. Callers fill the rows through the form layout, so labels can be
 * aligned across sections only once those rows exist.
 */
#include "ui/views/widgets/FormSection.h"

#include "ui/views/widgets/Appearance.h"

#include <QFormLayout>
#include <QFrame>
#include <QHBoxLayout>
#include <QLabel>
#include <QVBoxLayout>

#include <algorithm>

FormSection::FormSection(const QString &header, QWidget *parent)
    : QWidget(parent)
    , m_header(new QLabel(this))
    , m_form(new QFormLayout)
    , m_layout(new QVBoxLayout(this))
{
    m_header->setTextFormat(Qt::PlainText);
    m_header->setObjectName(QStringLiteral("sectionHeader"));
    QFont font = m_header->font();
    font.setBold(true);
    m_header->setFont(font);
    setHeaderText(header);

    auto *box = new QFrame(this);
    box->setFrameShape(QFrame::StyledPanel);
    // The form layout was created without a parent; the box takes ownership here, and widgets
    // added to its rows become the box's children.
    box->setLayout(m_form);
    m_form->setContentsMargins(12, 10, 12, 10);
    m_form->setFieldGrowthPolicy(QFormLayout::AllNonFixedFieldsGrow);
    m_form->setLabelAlignment(Qt::AlignLeading | Qt::AlignVCenter);

    m_layout->setContentsMargins(0, 0, 0, 0);
    m_layout->setSpacing(4);
    m_layout->addWidget(m_header);
    m_layout->addWidget(box);
}

void FormSection::setHeaderText(const QString &text)
{
    if (m_header->text() != text) {
        m_header->setText(text);
        m_header->setAccessibleName(text);
    }
    // Outside the check above, since a section built with an empty header changes no text but must
    // still hide the label.
    m_header->setHidden(text.isEmpty());
}

void FormSection::setHeaderAccessory(QWidget *accessory)
{
    auto *row = new QHBoxLayout;
    row->setContentsMargins(0, 0, 0, 0);
    // Takes the label out of the stack without deleting it, so that the new row can hold it.
    m_layout->removeWidget(m_header);
    m_layout->insertLayout(0, row);
    row->addWidget(m_header, 0, Qt::AlignBottom);
    row->addStretch(1);
    row->addWidget(accessory, 0, Qt::AlignBottom);
}

// Footers stack below the box in the order of the calls.
void FormSection::addFooter(QWidget *footer)
{
    footer->setParent(this);
    m_layout->addWidget(footer);
}

void FormSection::alignLabels(const QList<FormSection *> &sections)
{
    QList<QWidget *> labels;
    int width = 0;
    for (const FormSection *section : sections) {
        QFormLayout *form = section->form();
        for (int row = 0; row < form->rowCount(); ++row) {
            // Null for a row without a label, such as one whose widget spans both columns; such
            // rows are skipped.
            QLayoutItem *item = form->itemAt(row, QFormLayout::LabelRole);
            if (QWidget *label = item ? item->widget() : nullptr) {
                labels.append(label);
                width = std::max(width, label->sizeHint().width());
            }
        }
    }
    // Needs the widest hint of all sections first: hints of 60, 85 and 70 give every label a
    // minimum of 85.
    for (QWidget *label : labels) {
        if (label->minimumWidth() != width)
            label->setMinimumWidth(width);
    }
}

#include "moc_FormSection.cpp"
