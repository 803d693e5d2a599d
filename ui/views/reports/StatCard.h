#pragma once

#include "ui/views/widgets/Appearance.h"

#include <QAbstractButton>
#include <QIcon>

class QLabel;

// One figure of the Overview as a flat button with a card's face: the title with its symbol
// in the card's tint, the value large (shrinking to 60 % before it is cut), a dimmed detail.
// The whole card is the click target; its accessible name is "title: value. detail".
class StatCard : public QAbstractButton
{
    Q_OBJECT

public:
    static constexpr qreal valuePointSize = 24;
    static constexpr qreal smallestValueScale = 0.6;

    StatCard(const QString &title, const QIcon &symbol, QWidget *parent = nullptr);

    // Changes only what differs.
    void setFigures(const QString &value, const QString &detail, Appearance::Tint tint);

    [[nodiscard]] QLabel *titleLabel() const { return m_title; }
    [[nodiscard]] QLabel *valueLabel() const { return m_value; }
    [[nodiscard]] QLabel *detailLabel() const { return m_detail; }
    [[nodiscard]] Appearance::Tint tint() const { return m_tint; }

    [[nodiscard]] QSize sizeHint() const override;
    [[nodiscard]] QSize minimumSizeHint() const override;

protected:
    void paintEvent(QPaintEvent *event) override;
    void resizeEvent(QResizeEvent *event) override;
    void changeEvent(QEvent *event) override;

private:
    void showTint();
    void fitValue();

    const QIcon m_symbol;
    QLabel *const m_symbolLabel;
    QLabel *const m_title;
    QLabel *const m_value;
    QLabel *const m_detail;
    QString m_valueText;
    Appearance::Tint m_tint = Appearance::Tint::secondary;
};
