#include "ui/views/editor/Bindings.h"

#include "core/store/Context.h"
#include "core/store/UndoManager.h"
#include "ui/views/widgets/AccessibleToggle.h"
#include "ui/views/widgets/FormattedField.h"
#include "ui/views/widgets/GrowingTextEdit.h"
#include "ui/views/widgets/TaxRatePicker.h"

#include <QCheckBox>
#include <QDateEdit>
#include <QLineEdit>
#include <QScopeGuard>
#include <QScopedValueRollback>
#include <QSignalBlocker>
#include <QSpinBox>

#include <memory>
#include <optional>
#include <utility>

Bindings::Bindings(QObject *parent)
    : QObject(parent)
{ }

void Bindings::bind(QLineEdit *field, Binding<QString> binding)
{
    // Unconditional: also right after editing, while the field still has focus.
    const auto show = [field, binding] {
        const QString value = binding.get();
        if (field->text() != value)
            field->setText(value); // also clears `modified`
    };
    connect(field, &QLineEdit::editingFinished, this, [field, binding, show] {
        // Text the user never touched may be older than the record: leave the record alone.
        if (field->isModified()) {
            field->setModified(false);
            binding.set(field->text());
        }
        show();
    });
    // A focused field holding nothing typed shows the record too (say after Revert).
    add(field, [field, show] {
        if (!field->hasFocus() || !field->isModified())
            show();
    });
}

void Bindings::bindAsTyped(QLineEdit *field, Binding<QString> binding, Context *context)
{
    // What the record held before the edit being typed; none between edits.
    auto before = std::make_shared<std::optional<QString>>();
    const auto withoutUndo = [context = QPointer<Context>(context)](const auto &write) {
        UndoManager *const undo = context ? context->undoManager() : nullptr;
        if (undo)
            undo->disableUndoRegistration();
        const auto enable = qScopeGuard([undo] {
            if (undo)
                undo->enableUndoRegistration();
        });
        write();
    };
    // textEdited is the user's alone: showing a value with setText() doesn't send it.
    connect(
        field, &QLineEdit::textEdited, this, [binding, before, withoutUndo](const QString &text) {
            if (!*before)
                *before = binding.get();
            withoutUndo([&] { binding.set(text); });
        });
    // Connected first, so it runs before the plain binding's own end of editing.
    connect(field, &QLineEdit::editingFinished, this, [binding, before, withoutUndo] {
        if (!*before)
            return;
        const QString start = **before;
        before->reset();
        const QString typed = binding.get();
        if (typed == start)
            return;
        // One undoable change from where the edit started to what was typed.
        withoutUndo([&] { binding.set(start); });
        binding.set(typed);
    });
    bind(field, std::move(binding));
}

void Bindings::bind(GrowingTextEdit *field, Binding<QString> binding)
{
    const auto show = [field, binding] {
        const QString value = binding.get();
        if (field->text() != value)
            field->setText(value);
        field->document()->setModified(false);
    };
    connect(field, &GrowingTextEdit::editingFinished, this, [field, binding, show] {
        if (field->document()->isModified()) {
            field->document()->setModified(false);
            binding.set(field->text());
        }
        show();
    });
    add(field, [field, show] {
        if (!field->hasFocus() || !field->document()->isModified())
            show();
    });
}

void Bindings::bind(QCheckBox *box, Binding<bool> binding)
{
    // `clicked` is the user's alone; showing a value sends only `toggled`.
    connect(box, &QCheckBox::clicked, this, [binding](bool checked) { binding.set(checked); });
    AccessibleToggle::follow(box);
    add(box, [box, binding] {
        const bool value = binding.get();
        if (box->isChecked() != value)
            box->setChecked(value);
    });
}

void Bindings::bind(TaxRatePicker *picker, Binding<int32_t> binding)
{
    connect(picker, &TaxRatePicker::basisPointsChanged, this, [this, binding](int32_t value) {
        if (!m_showing)
            binding.set(value);
    });
    add(picker, [this, picker, binding] {
        const QScopedValueRollback showing(m_showing, true);
        picker->setBasisPoints(binding.get());
    });
}

void Bindings::bind(QSpinBox *box, Binding<int> binding)
{
    const auto show = [this, box, binding] {
        const int value = binding.get();
        if (box->value() == value)
            return;
        const QScopedValueRollback showing(m_showing, true);
        box->setValue(value);
    };
    connect(box, &QSpinBox::valueChanged, this, [this, binding](int value) {
        if (!m_showing)
            binding.set(value);
    });
    connect(box, &QSpinBox::editingFinished, this, show);
    add(box, [box, show] {
        if (!box->hasFocus())
            show();
    });
}

void Bindings::bind(QDateEdit *field, Binding<QDate> binding)
{
    // The record's day as the field last wrote or showed it.
    auto agreed = std::make_shared<QDate>();
    const auto show = [this, field, binding, agreed] {
        const QDate value = binding.get();
        *agreed = value;
        if (field->date() == value)
            return;
        const QScopedValueRollback showing(m_showing, true);
        field->setDate(value);
    };
    connect(field, &QDateEdit::dateChanged, this, [this, binding, agreed](QDate value) {
        if (m_showing)
            return;
        binding.set(value);
        *agreed = binding.get();
    });
    connect(field, &QDateEdit::editingFinished, this, show);
    // Not under a half-typed date, which catches up when editing ends; but a day changed from
    // elsewhere (a save's recurring run moving the next date on, an undo) shows at once.
    add(field, [field, show, binding, agreed] {
        if (!field->hasFocus() || binding.get() != *agreed)
            show();
    });
}

void Bindings::bindFormatted(
    FormattedField *field, std::function<qint64()> get, std::function<void(qint64)> set)
{
    const auto show = [this, field, get] {
        const QScopedValueRollback showing(m_showing, true);
        field->setValue(get());
    };
    connect(field, &FormattedField::valueChanged, this, [this, set](qint64 value) {
        if (!m_showing)
            set(value);
    });
    // After the field's own commit (connected first): show what the record holds now.
    connect(field, &QLineEdit::editingFinished, this, show);
    // A focused field holding nothing typed shows the record too (say after Undo): text left
    // stale would make retyping the old value look like no change.
    add(field, [field, show] {
        if (!field->hasFocus() || !field->isModified())
            show();
    });
}

void Bindings::bindPicker(QComboBox *picker, std::function<QVariant()> get,
    std::function<void(const QVariant &)> set, Compare same)
{
    connect(picker, &QComboBox::activated, this,
        [picker, set](int index) { set(picker->itemData(index)); });
    add(picker, [picker, get, same] {
        const QVariant value = get();
        int index = -1;
        for (int i = 0; i < picker->count() && index < 0; ++i) {
            if (same(picker->itemData(i), value))
                index = i;
        }
        if (picker->currentIndex() != index) {
            const QSignalBlocker blocker(picker);
            picker->setCurrentIndex(index);
        }
    });
}

void Bindings::add(QObject *control, std::function<void()> show)
{
    show();
    m_entries.append({control, std::move(show)});
}

void Bindings::refresh()
{
    m_entries.removeIf([](const Entry &entry) { return entry.control.isNull(); });
    for (const Entry &entry : std::as_const(m_entries))
        entry.show();
}

#include "moc_Bindings.cpp"
