#include "ui/views/settings/RecordBindings.h"

#include "ui/views/widgets/CheckedField.h"

#include <QFormLayout>
#include <QLabel>
#include <QLineEdit>

RecordBindings::RecordBindings(std::function<void()> edited, QObject *parent)
    : QObject(parent)
    , m_edited(std::move(edited))
{ }

QLineEdit *RecordBindings::addText(
    QFormLayout *form, const QString &title, const QString &prompt, Read read, Write write)
{
    auto *field = new QLineEdit(read());
    field->setAccessibleName(title);
    field->setPlaceholderText(prompt);
    // A label of its own even without a title, for panes that name the row later.
    auto *label = new QLabel(title);
    label->setBuddy(field);
    form->addRow(label, field);
    // textEdited: only the user's typing is written, never a refresh.
    connect(field, &QLineEdit::textEdited, this, [this, write = std::move(write)](const QString &text) {
        write(text);
        if (m_edited)
            m_edited();
    });
    m_refreshers.emplace_back([field, read = std::move(read)] {
        // Equal text would still move the cursor of a field being edited.
        const QString text = read();
        if (field->text() != text)
            field->setText(text);
    });
    return field;
}

CheckedField *RecordBindings::addChecked(QFormLayout *form, const QString &title,
    const QString &prompt, bool (*isValid)(QStringView), const QString &warning, Read read,
    Write write)
{
    auto *field = new CheckedField(title, read(), prompt,
        [isValid](const QString &text) { return isValid(text); }, warning);
    form->addRow(title, field);
    connect(field, &CheckedField::textChanged, this,
        [this, field, write = std::move(write)](const QString &text) {
            // A refresh resets the modified flag, so only typing gets here.
            if (!field->lineEdit()->isModified())
                return;
            write(text);
            if (m_edited)
                m_edited();
        });
    m_refreshers.emplace_back([field, read = std::move(read)] { field->setText(read()); });
    return field;
}

void RecordBindings::addRefresher(std::function<void()> refresher)
{
    m_refreshers.push_back(std::move(refresher));
}

void RecordBindings::refresh() const
{
    for (const auto &refresher : m_refreshers)
        refresher();
}

#include "moc_RecordBindings.cpp"
