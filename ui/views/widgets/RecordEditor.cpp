/*
 * Supplies the common parts of a record's editor: the row of commands with its footer, width
 * limits for pickers, the outer column, and focus for the name field. Focus comes by two routes: a
 * one-time event filter handles an editor shown after the request, and a signal connection handles
 * one already visible.
 */
#include "ui/views/widgets/RecordEditor.h"

#include "ui/views/widgets/Appearance.h"
#include "ui/views/widgets/FormSection.h"

#include "ui/models/records/RecordListModel.h"

#include "core/store/Record.h"

#include <QComboBox>
#include <QEvent>
#include <QFormLayout>
#include <QHBoxLayout>
#include <QLabel>
#include <QPushButton>
#include <QVBoxLayout>

namespace {

// Gives the name focus when the editor is first shown, if its record is a new, blank one.
class FirstShow final : public QObject
{
public:
    FirstShow(QWidget *editor, RecordListModel *model, Record *record,
        std::function<void()> focusName)
        : QObject(editor)
        , m_model(model)
        , m_record(record)
        , m_focusName(std::move(focusName))
    {
        // The filter is a child of the editor and is deleted with it. The model and record are
        // plain pointers that must stay valid until the first show.
        editor->installEventFilter(this);
    }

protected:
    bool eventFilter(QObject *watched, QEvent *event) override
    {
        if (event->type() == QEvent::Show) {
            // Removed before anything else, so hiding and showing the editor again doesn't take
            // the focus a second time.
            watched->removeEventFilter(this);
            // Only a new, still blank record takes the focus; selecting an existing one doesn't.
            if (m_model->focusNameRequest() >= 1 && !m_record->isDeleted()
                && m_model->isBlank(*m_record))
                m_focusName();
        }
        // The event is only observed; returning true would keep it from the editor.
        return false;
    }

private:
    RecordListModel *const m_model;
    Record *const m_record;
    const std::function<void()> m_focusName;
};

} // namespace

namespace RecordEditor {

FormSection *actionSection(
    const QList<QPushButton *> &commands, QPushButton *remove, QLabel *added, QWidget *editor)
{
    auto *section = new FormSection(QString(), editor);
    Appearance::setDestructive(*remove);
    auto *row = new QWidget(editor);
    auto *layout = new QHBoxLayout(row);
    layout->setContentsMargins(0, 0, 0, 0);
    for (QPushButton *command : commands)
        layout->addWidget(command);
    // The stretch takes up the spare width and so pushes the remove button to the far end, away
    // from the other commands.
    layout->addStretch(1);
    layout->addWidget(remove);
    section->form()->addRow(row);

    added->setObjectName(QStringLiteral("added"));
    added->setAlignment(Qt::AlignCenter);
    QFont caption = Appearance::calloutFont(added->font());
    caption.setPointSizeF(caption.pointSizeF() * 0.92);
    added->setFont(caption);
    Appearance::setTextColor(*added, Appearance::secondaryTextColor(*editor));
    section->addFooter(added);
    return section;
}

void showAdded(QLabel *added, const QString &text)
{
    if (added->text() != text)
        added->setText(text);
    // Hidden when empty, so the footer shows no blank line.
    added->setHidden(text.isEmpty());
}

void limitWidth(const QList<QComboBox *> &pickers)
{
    for (QComboBox *picker : pickers) {
        // Sizes the picker by a minimum of ten characters instead of its longest entry, so a long
        // name can't widen the form.
        picker->setSizeAdjustPolicy(QComboBox::AdjustToMinimumContentsLengthWithIcon);
        picker->setMinimumContentsLength(10);
    }
}

void focusNameOnRequest(
    QWidget *editor, RecordListModel *model, Record *record, std::function<void()> focusName)
{
    // The callback is copied here because the lambda below moves it away; the order matters.
    new FirstShow(editor, model, record, focusName);
    QObject::connect(model, &RecordListModel::focusNameRequestChanged, editor,
        [editor, focusName = std::move(focusName)] {
            if (editor->isVisible())
                focusName();
        });
}

void stack(QWidget *editor, const QList<QWidget *> &parts)
{
    auto *layout = new QVBoxLayout(editor);
    layout->setContentsMargins(16, 16, 16, 16);
    layout->setSpacing(16);
    for (QWidget *part : parts)
        layout->addWidget(part);
    // Spare height collects below the last part, keeping the parts together at the top.
    layout->addStretch(1);
}

} // namespace RecordEditor
