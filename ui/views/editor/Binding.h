#pragma once

#include <QCoreApplication>
#include <QThread>

#include <functional>
#include <utility>

// A two-way binding of one value: how a control reads what it shows and writes what the user
// chose. Main thread only, like the records it reaches.
template<class T>
class Binding
{
public:
    using Getter = std::function<T()>;
    using Setter = std::function<void(const T &)>;

    Binding(Getter getter, Setter setter)
        : m_getter(std::move(getter))
        , m_setter(std::move(setter))
    { }

    [[nodiscard]] T get() const
    {
        Q_ASSERT(QThread::currentThread() == QCoreApplication::instance()->thread());
        return m_getter();
    }
    void set(const T &value) const
    {
        Q_ASSERT(QThread::currentThread() == QCoreApplication::instance()->thread());
        m_setter(value);
    }

private:
    Getter m_getter;
    Setter m_setter;
};

// The binding of a record's attribute through its accessor pair that writes only a value
// different from the stored one, so that a control confirming what it shows leaves the
// record, and the editing session, without changes. The record must outlive the binding (a
// context keeps its records for its own life).
//
//     changes(line, &LineItem::title, &LineItem::setTitle)
template<class Record, class T, class Argument>
[[nodiscard]] Binding<T> changes(
    Record *record, T (Record::*getter)() const, void (Record::*setter)(Argument))
{
    return Binding<T>([record, getter] { return (record->*getter)(); },
        [record, getter, setter](const T &value) {
            if ((record->*getter)() == value)
                return;
            (record->*setter)(value);
        });
}
