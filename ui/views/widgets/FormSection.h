#pragma once

#include <QWidget>

class QFormLayout;
class QLabel;
class QVBoxLayout;

// One section of a grouped form: an optional short header, the labelled rows in a framed
// box, and an optional footer under the box (a Hint, a row of buttons).
class FormSection : public QWidget
{
    Q_OBJECT

public:
    explicit FormSection(const QString &header = QString(), QWidget *parent = nullptr);

    // Hidden while its text is empty. Plain text: headers may show what users typed.
    [[nodiscard]] QLabel *header() const { return m_header; }
    void setHeaderText(const QString &text);
    // A small control at the right of the header (a Clear button); the section takes ownership.
    void setHeaderAccessory(QWidget *accessory);
    [[nodiscard]] QFormLayout *form() const { return m_form; }
    // Adds a widget under the box; the section takes ownership.
    void addFooter(QWidget *footer);

    // Gives the row labels of all sections one width, so their fields line up.
    static void alignLabels(const QList<FormSection *> &sections);

private:
    QLabel *const m_header;
    QFormLayout *const m_form;
    QVBoxLayout *const m_layout;
};
