#pragma once

#include <QObject>

class QDialog;
class QWidget;

// A keyboard or screen-reader user who ends a sheet or dialog, whichever way (a button, Escape,
// closing it, or the app closing it), must find the focus back where it was. Qt leaves the
// window's last focused widget in charge, which may have been hidden or deleted meanwhile (a
// list hidden behind the editor, the row a confirmation deleted), and under no window manager
// the window isn't even made active again. Installed on the application, this notes for every
// dialog that shows over a window the control that had that window's focus (its opener) and the
// stops that followed it, and when the dialog has ended gives the focus back to the opener, or
// to the first stop after it that still shows, unless the dialog's answer put the focus
// somewhere itself. A window's focus left on a control that was hidden moves on to the next
// stop that shows. Main thread only.
class FocusReturn : public QObject
{
    Q_OBJECT

public:
    // Watches every dialog of the application; `parent` owns it.
    explicit FocusReturn(QObject *parent = nullptr);

    // The control that had the focus of `dialog`'s window when it showed; null when none had.
    [[nodiscard]] static QWidget *opener(const QDialog &dialog);
    // Makes `control` the one `dialog` gives the focus back to, as if it had had it when the
    // dialog showed: for a window that let go of the focus just before (a menu's item chosen).
    static void setOpener(QDialog &dialog, QWidget *control);

protected:
    bool eventFilter(QObject *watched, QEvent *event) override;
};
