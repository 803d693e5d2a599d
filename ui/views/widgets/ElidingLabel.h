#pragma once

#include <QLabel>

// Text on one line that ends in "…" where there is too little room for it, instead of widening
// its row. The full text stays the label's text, for tooltips and assistive technology.
class ElidingLabel : public QLabel
{
    Q_OBJECT

public:
    explicit ElidingLabel(QWidget *parent = nullptr);

    [[nodiscard]] QSize minimumSizeHint() const override;
    // Where the "…" goes; at the end unless set (paths read best cut in the middle).
    void setElideMode(Qt::TextElideMode mode);

protected:
    void paintEvent(QPaintEvent *event) override;

private:
    Qt::TextElideMode m_elideMode = Qt::ElideRight;
};
