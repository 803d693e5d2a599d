#pragma once

#include <QWidget>

class QVBoxLayout;

// A rounded panel that groups a section's rows: 16 px padding, the control background and a
// faint outline. Callers add their rows to contentLayout(), which stacks them leading-aligned.
class Card : public QWidget
{
    Q_OBJECT

public:
    static constexpr int padding = 16;
    static constexpr qreal radius = 10;

    explicit Card(QWidget *parent = nullptr);

    [[nodiscard]] QVBoxLayout *contentLayout() const { return m_layout; }
    // Paints the card's face over the whole of `widget`, for widgets that look like one.
    static void paintFace(QWidget &widget);

protected:
    void paintEvent(QPaintEvent *event) override;

private:
    QVBoxLayout *const m_layout;
};
