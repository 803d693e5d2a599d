#pragma once

#include "core/documents/DisplayStatus.h"
#include "core/model/DocumentKind.h"

#include <QColor>
#include <QFont>
#include <QSize>
#include <QString>
#include <QWidget>

class QPainter;
class QPalette;
class QRect;

// The coloured capsule of a document's display status. Its colour follows the status alone;
// the kind changes only the words (a paid credit note is "Refunded"). Lists paint it through
// paint() in their delegates; the editor's status menu shows the widget.
class StatusBadge : public QWidget
{
    Q_OBJECT

public:
    // Inside the capsule, around the text.
    static constexpr int horizontalInset = 7;
    static constexpr int verticalInset = 2;
    static constexpr qreal fillOpacity = 0.15;

    StatusBadge(DisplayStatus status, DocumentKind kind, QWidget *parent = nullptr);

    [[nodiscard]] static QString text(DisplayStatus status, DocumentKind kind);
    [[nodiscard]] static QColor color(DisplayStatus status, const QPalette &palette);
    // The caption font at semibold weight, from the widget's or the view's font.
    [[nodiscard]] static QFont font(const QFont &base);
    [[nodiscard]] static QSize size(DisplayStatus status, DocumentKind kind, const QFont &base);
    // Draws the badge at its own size, vertically centred at the leading edge of `rect`. On a
    // selected row it takes the selection's text colour: a blue or teal capsule would vanish
    // on the selection's own blue.
    static void paint(QPainter &painter, const QRect &rect, DisplayStatus status, DocumentKind kind,
        const QPalette &palette, const QFont &base,
        Qt::LayoutDirection direction = Qt::LeftToRight, bool selected = false);
    // The colour a badge of `color` is drawn in: the selection's text colour on a selected row.
    [[nodiscard]] static QColor shown(const QColor &color, const QPalette &palette, bool selected);

    // The capsule itself, shared with the other state badges: its size around `text`, and the
    // text in `color` on the same colour at `fillOpacity`, at the leading edge of `rect`.
    [[nodiscard]] static QSize capsuleSize(const QString &text, const QFont &base);
    static void paintCapsule(QPainter &painter, const QRect &rect, const QString &text,
        const QColor &color, const QFont &base, Qt::LayoutDirection direction);

    [[nodiscard]] DisplayStatus status() const { return m_status; }
    [[nodiscard]] DocumentKind kind() const { return m_kind; }
    [[nodiscard]] QString text() const { return text(m_status, m_kind); }
    void setStatus(DisplayStatus status, DocumentKind kind);

    [[nodiscard]] QSize sizeHint() const override;
    [[nodiscard]] QSize minimumSizeHint() const override { return sizeHint(); }

protected:
    void paintEvent(QPaintEvent *event) override;

private:
    DisplayStatus m_status;
    DocumentKind m_kind;
};
