/*
 * Keeps a text field, an error label and an example label in step with a format model. Typed text
 * goes to the model, whose two change signals both lead to show(), the one place that writes the
 * widgets. The labels share the space under the field: a model error shows the first and hides the
 * second.
 */
#include "ui/views/settings/FileNameFormatEditor.h"

#include "ui/views/settings/QuietSetters.h"

#include "ui/views/widgets/Appearance.h"

#include "ui/models/settings/FileNameFormatEditing.h"

#include <QFormLayout>
#include <QLabel>
#include <QLineEdit>
#include <QSignalBlocker>

namespace {

using QuietSetters::setText;

} // namespace

// The form must already sit on a widget, because that widget becomes the owner of the field and
// both labels.
FileNameFormatEditor::FileNameFormatEditor(
    FileNameFormatEditing *editing, QFormLayout *form, QObject *parent)
    : QObject(parent)
    , m_editing(editing)
    , m_form(form)
{
    QWidget *const owner = form->parentWidget();
    m_field = new QLineEdit(owner);
    m_field->setObjectName(QStringLiteral("fileNameFormat"));
    m_field->setAccessibleName(tr("Format"));
    m_field->setFont(Appearance::monospacedFont(m_field->font()));
    m_field->setAlignment(Qt::AlignTrailing | Qt::AlignVCenter);
    form->addRow(tr("Format"), m_field);

    m_complaint = new QLabel(owner);
    m_complaint->setObjectName(QStringLiteral("fileNameComplaint"));
    m_complaint->setTextFormat(Qt::PlainText);
    m_complaint->setWordWrap(true);
    m_complaint->setAlignment(Qt::AlignTrailing | Qt::AlignVCenter);
    Appearance::setTextColor(*m_complaint, Appearance::errorColor());
    form->addRow(m_complaint);

    m_example = new QLabel(owner);
    m_example->setObjectName(QStringLiteral("fileNameExample"));
    m_example->setTextFormat(Qt::PlainText);
    m_example->setFont(Appearance::monospacedFont(m_example->font()));
    m_example->setTextInteractionFlags(Qt::TextSelectableByMouse | Qt::TextSelectableByKeyboard);
    form->addRow(tr("Example"), m_example);

    connect(m_field, &QLineEdit::textChanged, m_editing, &FileNameFormatEditing::setText);
    connect(m_editing, &FileNameFormatEditing::textChanged, this, &FileNameFormatEditor::show);
    connect(m_editing, &FileNameFormatEditing::exampleChanged, this, &FileNameFormatEditor::show);
    // Neither signal has fired yet, so this first call fills the field and hides one of the two
    // label rows.
    show();
}

bool FileNameFormatEditor::showsRow(QWidget *field) const
{
    return m_form->isRowVisible(field);
}

void FileNameFormatEditor::show()
{
    // QLineEdit::setText() moves the cursor to the end, so equal text is left alone while the user
    // types. The blocker keeps the model's own text from being sent back to it.
    if (m_field->text() != m_editing->text()) {
        const QSignalBlocker blocker(m_field);
        m_field->setText(m_editing->text());
    }
    setText(m_complaint, m_editing->complaint());
    setText(m_example, m_editing->example());
    const bool refused = m_editing->error().has_value();
    if (m_form->isRowVisible(m_complaint) != refused)
        m_form->setRowVisible(m_complaint, refused);
    // Visible and refused being equal means the row is in the wrong state: a visible example with
    // an error is hidden, a hidden one without an error comes back.
    if (m_form->isRowVisible(m_example) == refused)
        m_form->setRowVisible(m_example, !refused);
}

#include "moc_FileNameFormatEditor.cpp"
