#pragma once

#include <QIcon>
#include <QWidget>

class QLabel;
class QPushButton;
class QVBoxLayout;

// What a screen or column shows instead of its content when there is none: a symbol, a
// title, an optional description and buttons, centred. The one message of its kind, from an
// empty column to a whole window (a section to come, the lock, data that couldn't open).
class ContentUnavailable : public QWidget
{
    Q_OBJECT

public:
    // A window-sized message has a larger symbol and title and more room around it.
    enum class Scale { column, window };
    enum class ButtonStyle { plain, prominent };

    ContentUnavailable(const QIcon &icon, const QString &title, const QString &description,
        QWidget *parent = nullptr, Scale scale = Scale::column);

    [[nodiscard]] QLabel *iconLabel() const { return m_icon; }
    [[nodiscard]] QLabel *titleLabel() const { return m_title; }
    [[nodiscard]] QLabel *descriptionLabel() const { return m_description; }
    // Plain text: titles may quote what the user typed.
    void setTitle(const QString &title);
    void setDescription(const QString &description);
    // A button under the text; the widget owns it. A prominent one is filled with the accent
    // colour: the one thing to do here.
    QPushButton *addButton(const QString &text, ButtonStyle style = ButtonStyle::plain);
    // Any other widget under the buttons, as wide as the text (a failure line); the widget
    // owns it.
    void addWidget(QWidget *widget);

private:
    QLabel *const m_icon;
    QLabel *const m_title;
    QLabel *const m_description;
    QVBoxLayout *const m_buttons;
    QVBoxLayout *const m_below;
};
