#pragma once

class QStackedWidget;
class QWidget;

// Switching the page of a stack without the focus passing anything on the way. Qt hides the
// page that goes first, and a focus inside it moves along the window's chain to whatever shows
// next (a filter after the stack, the sidebar) before the page that comes takes it; a reader
// hears each of them. Main thread only.
namespace StackPages {

// Shows `page` (one of `stack`'s); a focus on the page that goes moves straight to it: to
// `into` (a control of `page`) when given and it can take the focus, else as focusInto() puts it.
void show(QStackedWidget &stack, QWidget &page, QWidget *into = nullptr);

// Puts the focus on `page`'s last focused control when that shows and takes Tab, else on its
// first stop that shows (TabOrder::firstShownStop), else on the page itself when it is a control
// (a table); nowhere when it has none.
void focusInto(QWidget &page);

} // namespace StackPages
