#pragma once

#include "ui/views/editor/Binding.h"

#include <QComboBox>
#include <QDate>
#include <QList>
#include <QObject>
#include <QPointer>
#include <QString>
#include <QVariant>

#include <algorithm>
#include <concepts>
#include <cstdint>
#include <functional>
#include <limits>

class Context;
class FormattedField;
class GrowingTextEdit;
class QCheckBox;
class QDateEdit;
class QLineEdit;
class QSpinBox;
class TaxRatePicker;

// Ties the editor's controls to their bindings. A control writes when editing finishes
// (Return or leaving a text field) or on a choice, and only what the user changed; refresh()
// shows the bound values again after a change elsewhere (undo, a merge, another control),
// touching only controls that show something else and never the field being edited, which
// catches up when editing ends.
class Bindings : public QObject
{
    Q_OBJECT

public:
    explicit Bindings(QObject *parent = nullptr);

    void bind(QLineEdit *field, Binding<QString> binding);
    // Writes every edit of the user's at once, so what is typed counts before editing ends. The
    // edits up to the end of editing undo as one step in `context`'s undo manager.
    void bindAsTyped(QLineEdit *field, Binding<QString> binding, Context *context);
    void bind(GrowingTextEdit *field, Binding<QString> binding);
    void bind(QCheckBox *box, Binding<bool> binding);
    void bind(TaxRatePicker *picker, Binding<int32_t> binding);
    // Typing commits at Return or on leaving (set no keyboard tracking); arrows at each step.
    void bind(QSpinBox *box, Binding<int> binding);
    // A day-only date field.
    void bind(QDateEdit *field, Binding<QDate> binding);

    // Formatted fields hold 64 bits; a narrower attribute takes the nearest value it can hold.
    template<std::integral T>
    void bind(FormattedField *field, Binding<T> binding)
    {
        bindFormatted(
            field, [binding] { return qint64(binding.get()); },
            [binding](qint64 value) {
                binding.set(T(std::clamp<qint64>(
                    value, std::numeric_limits<T>::min(), std::numeric_limits<T>::max())));
            });
    }

    // A picker whose items carry the values as their data (integers or text).
    template<class T>
    void bind(QComboBox *picker, Binding<T> binding)
    {
        bindPicker(
            picker, [binding] { return QVariant::fromValue(binding.get()); },
            [binding](const QVariant &value) { binding.set(value.value<T>()); },
            [](const QVariant &a, const QVariant &b) {
                if constexpr (std::integral<T>)
                    return a.toLongLong() == b.toLongLong();
                else
                    return a.value<T>() == b.value<T>();
            });
    }

    // Shows every bound value again where a control shows something else.
    void refresh();

private:
    using Compare = std::function<bool(const QVariant &, const QVariant &)>;

    void bindFormatted(
        FormattedField *field, std::function<qint64()> get, std::function<void(qint64)> set);
    void bindPicker(QComboBox *picker, std::function<QVariant()> get,
        std::function<void(const QVariant &)> set, Compare same);
    void add(QObject *control, std::function<void()> show);

    struct Entry
    {
        QPointer<QObject> control;
        std::function<void()> show; // skips a focused text field
    };
    QList<Entry> m_entries;
    // While a control is shown a bound value, the signals it sends are not the user's.
    bool m_showing = false;
};
