#pragma once

#include <QObject>

class FileNameFormatEditing;
class QFormLayout;
class QLabel;
class QLineEdit;
class QWidget;

// The rows of the PDF file-name pattern in the numbering pane, over its FileNameFormatEditing:
// the pattern field, then either the complaint in red or an example file name.
class FileNameFormatEditor : public QObject
{
    Q_OBJECT

public:
    // Adds the rows to `form`, whose widget becomes their parent; `editing` is not owned.
    FileNameFormatEditor(
        FileNameFormatEditing *editing, QFormLayout *form, QObject *parent = nullptr);

    [[nodiscard]] QLineEdit *formatField() const { return m_field; }
    [[nodiscard]] QLabel *complaintLabel() const { return m_complaint; }
    [[nodiscard]] QLabel *exampleLabel() const { return m_example; }
    [[nodiscard]] bool showsRow(QWidget *field) const;

private:
    void show();

    FileNameFormatEditing *const m_editing;
    QFormLayout *const m_form;
    QLineEdit *m_field = nullptr;
    QLabel *m_complaint = nullptr;
    QLabel *m_example = nullptr;
};
