#pragma once

#include <QWidget>

#include <functional>

class Bindings;
class GrowingTextEdit;
class QLabel;
class QLineEdit;
class QToolButton;
class TextPreset;

// One text preset of the Texts pane: its kind, its name and delete button on the first line,
// its text under them. The fields write into the preset.
class TextPresetRow : public QWidget
{
    Q_OBJECT

public:
    static constexpr int kindWidth = 52;

    // The preset's context must outlive the row.
    TextPresetRow(TextPreset *preset, std::function<void()> remove, QWidget *parent = nullptr);

    [[nodiscard]] TextPreset *preset() const { return m_preset; }
    [[nodiscard]] QLabel *kindLabel() const { return m_kind; }
    [[nodiscard]] QLineEdit *titleField() const { return m_title; }
    [[nodiscard]] GrowingTextEdit *textField() const { return m_text; }
    [[nodiscard]] QToolButton *deleteButton() const { return m_delete; }

    // Shows the preset's values again, leaving alone the field being edited.
    void refresh();
    // The preset's place in the list, from 1, which names its controls while it has no name.
    void setNumber(qsizetype number);

private:
    void showNames();

    TextPreset *const m_preset;
    Bindings *const m_bindings;
    QLabel *const m_kind;
    QLineEdit *const m_title;
    QToolButton *const m_delete;
    GrowingTextEdit *const m_text;
    qsizetype m_number = 0;
};
