#pragma once

#include <QList>

#include <functional>

class FormSection;
class QComboBox;
class QLabel;
class QPushButton;
class QString;
class QWidget;
class Record;
class RecordListModel;

// The parts that the editors of records in an inspector column share (a client, a catalog item
// and editors of that shape).
namespace RecordEditor {

// The editor's last section: `commands` in a row with `remove` (drawn destructive) at the
// trailing end, and under the box `added`, a small centred caption saying when the record was
// added. The section and `editor` share the parent.
[[nodiscard]] FormSection *actionSection(
    const QList<QPushButton *> &commands, QPushButton *remove, QLabel *added, QWidget *editor);
// Sets the caption's text, hiding it while there is none.
void showAdded(QLabel *added, const QString &text);
// Keeps long entries (currency, country and rate names) from widening the inspector column.
void limitWidth(const QList<QComboBox *> &pickers);
// Calls `focusName` when the editor of `record` is first shown while the record is a blank new
// one (the list has asked for a name focus before), and on every later request of `model` while
// the editor shows; an editor on its way out (another record was selected) leaves the focus
// alone. Neither is owned; both outlive the editor.
void focusNameOnRequest(QWidget *editor, RecordListModel *model, Record *record,
    std::function<void()> focusName);
// Stacks the parts (its sections) down the editor with its margins, room below the last.
void stack(QWidget *editor, const QList<QWidget *> &parts);

} // namespace RecordEditor
