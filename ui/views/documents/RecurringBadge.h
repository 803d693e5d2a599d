#pragma once

#include "core/documents/RecurringSchedule.h"

#include <QColor>
#include <QFont>
#include <QSize>
#include <QString>
#include <QWidget>

class QPainter;
class QPalette;
class QRect;

// The coloured capsule of a recurring template's state, drawn like the status badge. The
// schedule card shows the widget; the recurring list paints it through paint().
class RecurringBadge : public QWidget
{
    Q_OBJECT

public:
    explicit RecurringBadge(RecurringState state, QWidget *parent = nullptr);

    [[nodiscard]] static QColor color(RecurringState state, const QPalette &palette);
    [[nodiscard]] static QSize size(RecurringState state, const QFont &base);
    // On a selected row in the selection's text colour, as StatusBadge::paint() draws.
    static void paint(QPainter &painter, const QRect &rect, RecurringState state,
        const QPalette &palette, const QFont &base,
        Qt::LayoutDirection direction = Qt::LeftToRight, bool selected = false);

    [[nodiscard]] RecurringState state() const { return m_state; }
    [[nodiscard]] QString text() const { return title(m_state); }
    void setState(RecurringState state);

    [[nodiscard]] QSize sizeHint() const override;
    [[nodiscard]] QSize minimumSizeHint() const override { return sizeHint(); }

protected:
    void paintEvent(QPaintEvent *event) override;

private:
    RecurringState m_state;
};
