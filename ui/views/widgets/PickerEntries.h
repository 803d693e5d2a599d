#pragma once

#include <QList>
#include <QString>
#include <QVariant>

class QComboBox;

// The entries of a picker whose list follows the store (currencies with a default entry,
// units, tax rates), filled so that an open or focused picker is left alone by changes that
// don't concern it.
namespace PickerEntries {

// One entry; a separator has no text.
struct Entry
{
    QString text;
    QVariant data;

    [[nodiscard]] bool isSeparator() const { return text.isNull(); }
};

[[nodiscard]] inline Entry separator()
{
    return {};
}

// Refills the picker only when its entries differ from what it shows, then selects
// `current`, or the entry at `fallback` when no entry holds it.
void set(QComboBox &picker, const QList<Entry> &entries, const QVariant &current,
    int fallback = -1);

} // namespace PickerEntries
