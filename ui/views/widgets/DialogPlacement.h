#pragma once

class QDialog;

// Centres a dialog over its parent's window as it shows, as Qt would, but without Qt's own
// placement, which looks through every widget of the application for the size of a window
// frame: beside an editor of thousands of lines that alone held the window for a few hundred
// milliseconds at each dialog.
namespace DialogPlacement {

// From the dialog's first showing on; nothing for a dialog moved by then.
void centreOverParent(QDialog *dialog);

} // namespace DialogPlacement
