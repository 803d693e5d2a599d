#pragma once

#include "core/documents/NumberedKind.h"

#include <QObject>

class Business;
class FormattedField;
class NumberFormatEditing;
class QFormLayout;
class QLabel;
class QLineEdit;
class QToolButton;
class QWidget;

// The rows of one numbered kind in the numbering pane, over its NumberFormatEditing: the
// pattern field with its presets, then either the complaint in red or the next number with
// the counter (or the note that it counts per client). Lives in the pane's section.
class NumberFormatEditor : public QObject
{
    Q_OBJECT

public:
    // Adds the rows to `form`, whose widget becomes their parent; `editing` is not owned.
    NumberFormatEditor(NumberFormatEditing *editing, QFormLayout *form, QObject *parent = nullptr);

    [[nodiscard]] NumberFormatEditing *editing() const { return m_editing; }
    [[nodiscard]] QLineEdit *formatField() const { return m_field; }
    [[nodiscard]] QToolButton *presetsButton() const { return m_presets; }
    [[nodiscard]] QLabel *complaintLabel() const { return m_complaint; }
    [[nodiscard]] QLabel *exampleLabel() const { return m_example; }
    [[nodiscard]] FormattedField *counterField() const { return m_counter; }
    [[nodiscard]] QLabel *counterLabel() const;
    [[nodiscard]] QLabel *perClientLabel() const { return m_perClient; }
    [[nodiscard]] QLabel *counterFailureLabel() const { return m_counterFailure; }
    // Whether the row of `field` shows.
    [[nodiscard]] bool showsRow(QWidget *field) const;

private:
    void showText();
    void showRows();
    void showCounter();
    void showExample();
    void showRow(QWidget *field, bool shown);

    NumberFormatEditing *const m_editing;
    QFormLayout *const m_form;
    QLineEdit *m_field = nullptr;
    QToolButton *m_presets = nullptr;
    QLabel *m_complaint = nullptr;
    QLabel *m_example = nullptr;
    FormattedField *m_counter = nullptr;
    QLabel *m_perClient = nullptr;
    QLabel *m_counterFailure = nullptr;
};
