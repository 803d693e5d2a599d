#pragma once

#include <QWidget>

class QAbstractButton;
class QButtonGroup;
class QHBoxLayout;

// A row of joined buttons of which at most one is checked: a choice among a few cases shown
// all at once. Each segment carries an integer id; the picker's accessible name is what it
// chooses ("Report", "Period").
class SegmentedPicker : public QWidget
{
    Q_OBJECT

public:
    explicit SegmentedPicker(const QString &accessibleName, QWidget *parent = nullptr);

    QAbstractButton *addSegment(const QString &text, int id);
    [[nodiscard]] QAbstractButton *segment(int id) const;
    void setSegmentText(int id, const QString &text);
    // Checks the segment of `id`; an id without a segment leaves none checked.
    void setSelected(int id);
    // -1 when none is checked.
    [[nodiscard]] int selected() const;

signals:
    // The user chose a segment.
    void chosen(int id);

private:
    QButtonGroup *const m_group;
    QHBoxLayout *const m_layout;
};
