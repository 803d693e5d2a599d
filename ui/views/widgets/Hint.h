#pragma once

#include <QLabel>

// The small explanatory text under a control: dimmed, slightly smaller, wrapping instead of
// widening the form.
class Hint : public QLabel
{
    Q_OBJECT

public:
    explicit Hint(const QString &text, QWidget *parent = nullptr);

    // Once laid out, the height of the text at the hint's own width.
    [[nodiscard]] QSize sizeHint() const override;

protected:
    void resizeEvent(QResizeEvent *event) override;

private:
    int m_laidOutWidth = 0;
};
