#pragma once

#include <QCheckBox>
#include <QComboBox>
#include <QLabel>
#include <QSignalBlocker>
#include <QVariant>

// Refresh a control from the record it shows: only when the shown value differs, and
// without the control's change signal, so that a refresh never echoes back as an edit.
namespace QuietSetters {

inline void select(QComboBox *picker, const QVariant &data)
{
    const int index = picker->findData(data);
    if (picker->currentIndex() != index) {
        const QSignalBlocker blocker(picker);
        picker->setCurrentIndex(index);
    }
}

inline void setChecked(QCheckBox *box, bool checked)
{
    if (box->isChecked() != checked) {
        const QSignalBlocker blocker(box);
        box->setChecked(checked);
    }
}

// A label whose text changes is read out by its new text.
inline void setText(QLabel *label, const QString &text)
{
    if (label->text() != text) {
        label->setText(text);
        label->setAccessibleName(text);
    }
}

} // namespace QuietSetters
