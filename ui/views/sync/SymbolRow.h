#pragma once

#include <QColor>
#include <QIcon>
#include <QLabel>

// A symbol beside a short text, drawn as one piece so that assistive technology reads it as
// one element (its accessible name: "title, text"): the status of sync, a problem, a note.
// The title line is optional; the text wraps onto as many lines as it needs. A label, so that it
// is read as static text; it draws itself.
class SymbolRow : public QLabel
{
    Q_OBJECT

public:
    explicit SymbolRow(QWidget *parent = nullptr);

    // `color`: the symbol's colour; invalid keeps the symbol's own.
    void setSymbol(const QIcon &icon, const QColor &color = {});
    // An empty title leaves the line out; an invalid colour is the window text's.
    void setTitle(const QString &title, const QColor &color = {});
    // An empty text leaves the lines out.
    void setText(const QString &text);
    // The text in the smaller callout size (under a title), else in the body size.
    void setTextIsCallout(bool callout);
    void setTextColor(const QColor &color);

    [[nodiscard]] const QIcon &symbol() const { return m_icon; }
    [[nodiscard]] const QColor &symbolColor() const { return m_iconColor; }
    [[nodiscard]] const QString &title() const { return m_title; }
    [[nodiscard]] const QColor &titleColor() const { return m_titleColor; }
    [[nodiscard]] const QString &text() const { return m_text; }

    [[nodiscard]] bool hasHeightForWidth() const override { return true; }
    [[nodiscard]] int heightForWidth(int width) const override;
    [[nodiscard]] QSize sizeHint() const override;
    [[nodiscard]] QSize minimumSizeHint() const override;

    static constexpr int symbolColumn = 22;
    static constexpr int symbolSize = 16;
    static constexpr int spacing = 10;

protected:
    void paintEvent(QPaintEvent *event) override;
    void resizeEvent(QResizeEvent *event) override;
    void changeEvent(QEvent *event) override;

private:
    [[nodiscard]] QFont titleFont() const;
    [[nodiscard]] QFont textFont() const;
    [[nodiscard]] QRect textRect(int textWidth) const;
    void changed();

    QIcon m_icon;
    QColor m_iconColor;
    QString m_title;
    QColor m_titleColor;
    QString m_text;
    QColor m_textColor;
    bool m_callout = false;
    int m_laidOutWidth = 0;
};
