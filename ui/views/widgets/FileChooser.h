#pragma once

class QFileDialog;
class QString;
class QWidget;

// Qt's own file dialog, made without a word to a reader. Its places list makes its first place
// current while the dialog is being built, hidden, and Qt 6.4 tells assistive technology a
// list's new current row as focused whether the list shows or not: a reader heard "Computer"
// of a dialog not yet there. Every file dialog of the app is made here. Main thread only.
namespace FileChooser {

// A new dialog over `parent` titled `title`, as QFileDialog's own constructor makes it, with
// no current row of its places list told to anyone (the row is current all the same).
[[nodiscard]] QFileDialog *make(QWidget *parent, const QString &title);

} // namespace FileChooser
