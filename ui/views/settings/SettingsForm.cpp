#include "ui/views/settings/SettingsForm.h"

#include "ui/views/widgets/Hint.h"

#include <QFormLayout>
#include <QGroupBox>
#include <QVBoxLayout>

#include <algorithm>

SettingsForm::SettingsForm(QWidget *parent)
    : QScrollArea(parent)
    , m_body(new QWidget)
    , m_layout(new QVBoxLayout(m_body))
{
    setWidgetResizable(true);
    setFrameShape(QFrame::NoFrame);
    setHorizontalScrollBarPolicy(Qt::ScrollBarAlwaysOff);
    m_layout->setContentsMargins(24, 8, 24, 8);
    m_layout->setSpacing(6);
    m_layout->addStretch(1);
    setWidget(m_body);
}

QFormLayout *SettingsForm::addSection(const QString &header)
{
    auto *group = new QGroupBox(header, m_body);
    group->setAccessibleName(header);
    auto *form = new QFormLayout(group);
    form->setFieldGrowthPolicy(QFormLayout::AllNonFixedFieldsGrow);
    form->setLabelAlignment(Qt::AlignTrailing | Qt::AlignVCenter);
    form->setRowWrapPolicy(QFormLayout::DontWrapRows);
    form->setContentsMargins(16, 8, 16, 10);
    form->setVerticalSpacing(6);
    // Sections after the first keep a gap above them, before the stretch at the end.
    if (m_layout->count() > 1)
        m_layout->insertSpacing(m_layout->count() - 1, 4);
    m_layout->insertWidget(m_layout->count() - 1, group);
    m_sections.append(form);
    return form;
}

QLabel *SettingsForm::addFooter(const QString &text)
{
    auto *hint = new Hint(text, m_body);
    hint->setContentsMargins(4, 0, 4, 0);
    m_layout->insertWidget(m_layout->count() - 1, hint);
    return hint;
}

void SettingsForm::alignLabels()
{
    QList<QWidget *> labels;
    int width = 0;
    for (QFormLayout *form : std::as_const(m_sections)) {
        for (int row = 0; row < form->rowCount(); ++row) {
            QLayoutItem *item = form->itemAt(row, QFormLayout::LabelRole);
            if (!item || !item->widget())
                continue;
            labels.append(item->widget());
            width = std::max(width, item->widget()->sizeHint().width());
        }
    }
    for (QWidget *label : std::as_const(labels))
        label->setMinimumWidth(width);
}
