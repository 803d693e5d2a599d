#pragma once

#include <QObject>

// A control scrolled out of its area that takes the focus leaves a keyboard user without a
// focus mark on screen. Qt's scroll areas scroll only when Tab moves between two of their own
// controls, so Tab in from outside (a header's button, a table beside an inspector), a click on
// a half-shown field or a focus moved by code leaves the control where it is. Installed on the
// application, this scrolls every scroll area that holds the control taking the focus, the
// innermost first, until the whole control shows (where it fits). The focus only coming back to where it was (the
// window active again, a menu closed) scrolls nothing, so that what the user scrolled to
// meanwhile stays. Main thread only.
class FocusInView : public QObject
{
    Q_OBJECT

public:
    // Watches every widget of the application; `parent` owns it.
    explicit FocusInView(QObject *parent = nullptr);

    // Scrolls each scroll area that holds `widget` so that it shows.
    static void show(QWidget &widget);

protected:
    bool eventFilter(QObject *watched, QEvent *event) override;
};
