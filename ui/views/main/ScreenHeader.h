#pragma once

#include <QWidget>

class QHBoxLayout;
class QLabel;

// The title row of a screen: its title, a subtitle of its own (a count, a state) under it, and
// the screen's toolbar at the trailing end. Windows here have no subtitle, so the main window
// shows the current screen's header in its title row; until a window takes it, the header
// sits wherever the screen put it.
class ScreenHeader : public QWidget
{
    Q_OBJECT

public:
    explicit ScreenHeader(const QString &title, QWidget *parent = nullptr);

    [[nodiscard]] QString title() const;
    [[nodiscard]] QString subtitle() const;
    [[nodiscard]] QLabel *titleLabel() const { return m_title; }
    [[nodiscard]] QLabel *subtitleLabel() const { return m_subtitle; }
    // Holds the screen's controls, left to right.
    [[nodiscard]] QWidget *toolbar() const { return m_toolbar; }

    // Plain text; an empty subtitle keeps its line so the row doesn't jump.
    void setTitle(const QString &title);
    void setSubtitle(const QString &subtitle);
    // Adds a control at the end of the toolbar; the header owns it.
    void addToolbarWidget(QWidget *widget);
    // Adds a control before the title, such as a back button; the header owns it.
    void addLeadingWidget(QWidget *widget);

signals:
    // The title's text changed (the window that shows the header names itself after it).
    void titleChanged();

private:
    QLabel *const m_title;
    QLabel *const m_subtitle;
    QWidget *const m_toolbar;
    QHBoxLayout *const m_toolbarLayout;
    QHBoxLayout *const m_leadingLayout;
};
