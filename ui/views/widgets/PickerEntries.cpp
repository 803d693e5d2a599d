/*
 * Fills a combo box and selects an entry, keeping a signature of the last fill on the picker
 * itself to tell whether a refill is due.
 */
#include "ui/views/widgets/PickerEntries.h"

#include <QComboBox>
#include <QStringList>

void PickerEntries::set(
    QComboBox &picker, const QList<Entry> &entries, const QVariant &current, int fallback)
{
    QStringList signature;
    // The separator character keeps text "a" with data "bc" distinct from text "ab" with data "c".
    for (const Entry &entry : entries)
        signature.append(entry.text + u'\x1f' + entry.data.toString());
    if (picker.property("entries").toStringList() != signature) {
        picker.clear();
        for (const Entry &entry : entries) {
            if (entry.isSeparator())
                picker.insertSeparator(picker.count());
            else
                picker.addItem(entry.text, entry.data);
        }
        picker.setProperty("entries", signature);
    }
    int index = picker.findData(current);
    if (index < 0)
        index = fallback;
    if (picker.currentIndex() != index)
        picker.setCurrentIndex(index);
}
