#pragma once

#include <QLayout>
#include <QList>

// Lays its widgets out in as many equal columns as fit at `minimumColumnWidth` or more,
// widened to fill the row, wrapping onto further rows; rows are as high as their tallest
// widget.
class FlowGrid : public QLayout
{
    Q_OBJECT

public:
    // Four columns fit beside the sidebar at the window's first width.
    static constexpr int minimumColumnWidth = 200;
    static constexpr int gridSpacing = 16;

    explicit FlowGrid(QWidget *parent = nullptr);
    ~FlowGrid() override;

    // The columns that fit in `width` (at least one).
    [[nodiscard]] static int columns(int width);

    void addItem(QLayoutItem *item) override;
    [[nodiscard]] int count() const override;
    [[nodiscard]] QLayoutItem *itemAt(int index) const override;
    QLayoutItem *takeAt(int index) override;
    [[nodiscard]] Qt::Orientations expandingDirections() const override;
    [[nodiscard]] bool hasHeightForWidth() const override { return true; }
    [[nodiscard]] int heightForWidth(int width) const override;
    [[nodiscard]] QSize minimumSize() const override;
    [[nodiscard]] QSize sizeHint() const override;
    void setGeometry(const QRect &rect) override;

private:
    // Places the items in `rect` when `apply`; answers the height used.
    int arrange(const QRect &rect, bool apply) const;

    QList<QLayoutItem *> m_items;
};
