/*
 * Puts one numbered kind's rows into a form and keeps them in step with the NumberFormatEditing
 * behind them. Typing a pattern or changing the counter goes to the model first; its change
 * signals then come back here and rewrite the widgets. The fields' signals are blocked during that
 * rewrite, so showing a value is not taken for an edit. Which rows are visible is decided in one
 * place, from the state the model reports, while texts are filled in whether or not their row
 * shows.
 */
#include "ui/views/settings/NumberFormatEditor.h"

#include "ui/views/settings/QuietSetters.h"

#include "ui/views/widgets/Appearance.h"
#include "ui/views/widgets/FormattedField.h"
#include "ui/views/widgets/FormattingError.h"

#include "ui/models/settings/NumberFormatEditing.h"

#include <QFormLayout>
#include <QHBoxLayout>
#include <QLabel>
#include <QLineEdit>
#include <QLocale>
#include <QMenu>
#include <QSignalBlocker>
#include <QToolButton>

namespace {

using QuietSetters::setText;

// Whole numbers as the user's locale writes them, grouping included.
FormattedField::Format wholeNumbers()
{
    // Both directions use the default QLocale at the time of the call. With English rules 1250 is
    // written as "1,250", and that text parses back to 1250.
    return {
        [](qint64 value) { return QLocale().toString(value); },
        [](const QString &text) -> qint64 {
            bool ok = false;
            const qint64 value = QLocale().toLongLong(text.trimmed(), &ok);
            // toLongLong gives 0 for unreadable or empty text as well as for a real 0, so the flag
            // is what tells them apart. Without the throw, "abc" would be taken as a counter of 0.
            if (!ok)
                throw FormattingError();
            return value;
        },
    };
}

// What the kind's pattern numbers: its fields are named after it, as all four kinds' rows
// share one pane and their visible labels.
QString numberName(NumberedKind kind)
{
    switch (kind) {
    case NumberedKind::invoice:
        return NumberFormatEditor::tr("Invoice number");
    case NumberedKind::quote:
        return NumberFormatEditor::tr("Quote number");
    case NumberedKind::creditNote:
        return NumberFormatEditor::tr("Credit note number");
    case NumberedKind::client:
        return NumberFormatEditor::tr("Client number");
    }
    // Reached only by a value outside the four enumerators. The switch has no default, so a
    // compiler can warn when a new kind lacks a name.
    return {};
}

QLabel *redLabel(QWidget *parent)
{
    auto *label = new QLabel(parent);
    // The complaint and failure texts come from the model; as plain text, a < or & in them is
    // shown as it stands instead of being read as markup.
    label->setTextFormat(Qt::PlainText);
    label->setWordWrap(true);
    label->setAlignment(Qt::AlignTrailing | Qt::AlignVCenter);
    Appearance::setTextColor(*label, Appearance::errorColor());
    return label;
}

} // namespace

NumberFormatEditor::NumberFormatEditor(
    NumberFormatEditing *editing, QFormLayout *form, QObject *parent)
    : QObject(parent)
    , m_editing(editing)
    , m_form(form)
{
    QWidget *const owner = form->parentWidget();
    // The id goes into the object names because the editors of several kinds put their rows in one
    // pane, where a search by name must find the right one.
    const QString kindId = id(editing->kind());

    auto *formatRow = new QWidget(owner);
    auto *formatLayout = new QHBoxLayout(formatRow);
    formatLayout->setContentsMargins(0, 0, 0, 0);
    m_field = new QLineEdit(formatRow);
    m_field->setObjectName(QStringLiteral("numberFormat-%1").arg(kindId));
    m_field->setAccessibleName(tr("%1 format").arg(numberName(editing->kind())));
    m_field->setFont(Appearance::monospacedFont(m_field->font()));
    m_field->setAlignment(Qt::AlignTrailing | Qt::AlignVCenter);
    formatLayout->addWidget(m_field, 1);

    m_presets = new QToolButton(formatRow);
    m_presets->setObjectName(QStringLiteral("numberPresets-%1").arg(kindId));
    m_presets->setText(tr("Presets"));
    m_presets->setAccessibleName(tr("%1 presets").arg(numberName(editing->kind())));
    m_presets->setPopupMode(QToolButton::InstantPopup);
    m_presets->setSizePolicy(QSizePolicy::Fixed, QSizePolicy::Fixed);
    auto *menu = new QMenu(m_presets);
    for (const NumberPreset &preset : presets(editing->kind())) {
        QAction *action = menu->addAction(preset.title + u":  "_qs + preset.pattern);
        // The pattern is copied into the handler since `preset` ends with the loop. Setting the
        // field's text emits textChanged, so a preset reaches the model on the same path as
        // typing.
        connect(action, &QAction::triggered, this, [this, pattern = preset.pattern] {
            m_field->setText(pattern);
        });
    }
    m_presets->setMenu(menu);
    formatLayout->addWidget(m_presets);
    form->addRow(tr("Format"), formatRow);

    m_complaint = redLabel(owner);
    m_complaint->setObjectName(QStringLiteral("numberComplaint-%1").arg(kindId));
    form->addRow(m_complaint);

    m_example = new QLabel(owner);
    m_example->setObjectName(QStringLiteral("numberExample-%1").arg(kindId));
    m_example->setTextFormat(Qt::PlainText);
    m_example->setFont(Appearance::monospacedFont(m_example->font()));
    m_example->setTextInteractionFlags(Qt::TextSelectableByMouse | Qt::TextSelectableByKeyboard);
    form->addRow(tr("Next"), m_example);

    m_counter = new FormattedField(wholeNumbers(), owner);
    m_counter->setObjectName(QStringLiteral("nextCounter-%1").arg(kindId));
    m_counter->setToolTip(
        tr("Moving from another app? Set this to one more than your last number there."));
    m_counter->setMaximumWidth(160);
    form->addRow(tr("Next counter"), m_counter);

    m_perClient = new QLabel(tr("Counts separately for each client"), owner);
    m_perClient->setObjectName(QStringLiteral("perClient-%1").arg(kindId));
    m_perClient->setAccessibleName(m_perClient->text());
    form->addRow(tr("Counter"), m_perClient);

    m_counterFailure = redLabel(owner);
    m_counterFailure->setObjectName(QStringLiteral("counterFailure-%1").arg(kindId));
    form->addRow(m_counterFailure);

    // textChanged, unlike textEdited, also reports text set by code, which the presets depend on.
    // In return, showText has to block it.
    connect(m_field, &QLineEdit::textChanged, m_editing, &NumberFormatEditing::setText);
    connect(m_counter, &FormattedField::valueChanged, m_editing, [this](qint64 value) {
        m_editing->setCounter(value);
        // Shown again even if the model reports no change, so that the field ends on nextCounter()
        // and not on a number the model didn't take.
        showCounter();
    });
    connect(m_editing, &NumberFormatEditing::textChanged, this, [this] {
        showText();
        showRows();
    });
    connect(m_editing, &NumberFormatEditing::counterChanged, this, [this] {
        showCounter();
        showRows();
    });
    connect(m_editing, &NumberFormatEditing::exampleChanged, this, &NumberFormatEditor::showExample);
    // The connections report later changes only, so the present state is shown once by hand, after
    // the rows it touches exist.
    showText();
    showExample();
    showCounter();
    showRows();
}

QLabel *NumberFormatEditor::counterLabel() const
{
    // The form made this label itself when the row was added with a text, so it is looked up
    // instead of kept.
    return qobject_cast<QLabel *>(m_form->labelForField(m_counter));
}

bool NumberFormatEditor::showsRow(QWidget *field) const
{
    return m_form->isRowVisible(field);
}

void NumberFormatEditor::showText()
{
    // Equal text would move the cursor of the field being typed in.
    if (m_field->text() != m_editing->text()) {
        // Without the blocker the new text would come straight back to the model as an edit.
        const QSignalBlocker blocker(m_field);
        m_field->setText(m_editing->text());
    }
    setText(m_complaint, m_editing->complaint());
}

void NumberFormatEditor::showRows()
{
    using Rows = NumberFormatEditing::Rows;
    // The five rows below follow from this one state. With perClient, the example and the note
    // show. With counter, the example shows, the counter joins it if hasCounter(), and the failure
    // row does while it has a message. With complaint, just the red text is left; in a state other
    // than these three, all five are hidden.
    const Rows rows = m_editing->rows();
    const bool next = rows == Rows::counter || rows == Rows::perClient;
    showRow(m_complaint, rows == Rows::complaint);
    showRow(m_example, next);
    showRow(m_counter, rows == Rows::counter && m_editing->hasCounter());
    showRow(m_perClient, rows == Rows::perClient);
    showRow(m_counterFailure, rows == Rows::counter && !m_editing->counterFailure().isEmpty());
    // In the other states the label keeps its last text. NumberingSettings also puts a long text
    // here to align by, which the next pass in this state replaces.
    if (rows == Rows::counter) {
        const QString label = m_editing->counterLabel();
        if (QLabel *shown = counterLabel(); shown && shown->text() != label)
            shown->setText(label);
        m_counter->setAccessibleName(
            tr("%1: %2").arg(numberName(m_editing->kind()), label));
    }
}

void NumberFormatEditor::showCounter()
{
    // Keeps a value that comes from the model from being sent back through setCounter.
    const QSignalBlocker blocker(m_counter);
    m_counter->setValue(m_editing->nextCounter());
    setText(m_counterFailure, m_editing->counterFailure());
}

void NumberFormatEditor::showExample()
{
    setText(m_example, m_editing->example());
}

void NumberFormatEditor::showRow(QWidget *field, bool shown)
{
    // Setting a row's visibility takes its label along with the field. A row already in the wanted
    // state is left alone, as this runs on each change of the text.
    if (m_form->isRowVisible(field) != shown)
        m_form->setRowVisible(field, shown);
}

#include "moc_NumberFormatEditor.cpp"
