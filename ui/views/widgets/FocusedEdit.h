#pragma once

#include <QObject>

class QWidget;

// Fields take what was typed when editing ends: on Return or when the focus leaves them. A mouse
// click on a button takes the focus first, so the button acts on the text as shown; a button
// pressed without taking the focus (the press action of a screen reader, switch access or voice
// control, or a tool button that takes no click focus) would act on the value from before the
// typing. Installed on the application, this ends the edit of the focused field of a button's
// window whenever a button is pressed, so every button acts on what the fields show. Main thread
// only.
class FocusedEdit : public QObject
{
    Q_OBJECT

public:
    // Watches every button of the application; `parent` owns it.
    explicit FocusedEdit(QObject *parent = nullptr);

    // Ends the edit of the field that has the focus of `within`'s window, when that field is
    // `within` or inside it: a spin box interprets its text, and the field announces the end of
    // editing as when the focus leaves it, keeping the focus.
    static void finish(QWidget *within);

protected:
    bool eventFilter(QObject *watched, QEvent *event) override;

private:
    void buttonPressed();
};
