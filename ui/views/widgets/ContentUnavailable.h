#pragma once

#include <QIcon>
#include <QWidget>

class QLabel;
class QPushButton;
class QVBoxLayout;

// What a screen or column shows instead of its content when there is none: a symbol, a
// title, an optional description and buttons, centred.
class ContentUnavailable : public QWidget
{
    Q_OBJECT

public:
    ContentUnavailable(const QIcon &icon, const QString &title, const QString &description,
        QWidget *parent = nullptr);

    [[nodiscard]] QLabel *titleLabel() const { return m_title; }
    [[nodiscard]] QLabel *descriptionLabel() const { return m_description; }
    // Plain text: titles may quote what the user typed.
    void setTitle(const QString &title);
    void setDescription(const QString &description);
    // A button under the text; the widget owns it.
    QPushButton *addButton(const QString &text);

private:
    QLabel *const m_icon;
    QLabel *const m_title;
    QLabel *const m_description;
    QVBoxLayout *const m_buttons;
};
