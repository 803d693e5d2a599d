#pragma once

#include <QObject>

class QComboBox;
class QLabel;

// On Linux, Qt hands a combo box to assistive technology with its current text as its name
// (the accessible name only while the box shows no text) and leaves its label to a label
// relation: the QLabel beside it whose buddy it is. A combo box named only in code is therefore
// read out as its value ("0%, combo box"). Installed on the application, this gives each combo
// box that has an accessible name but no label of its own a hidden buddy label beside it with
// that name, made or brought up to date whenever the box shows, so that a screen reader says
// "Tax, combo box, 0%".
// The value itself reaches a reader as the box's text (ComboBoxAccessible).
// Main thread only.
class ComboBoxLabels : public QObject
{
    Q_OBJECT

public:
    // Watches every widget of the application; `parent` owns it.
    explicit ComboBoxLabels(QObject *parent = nullptr);

    // Makes, renames, moves or removes the hidden label of `box` now.
    static void label(QComboBox *box);
    // The hidden label label() made for `box`; null when it has none.
    [[nodiscard]] static QLabel *hiddenLabel(const QComboBox *box);

protected:
    bool eventFilter(QObject *watched, QEvent *event) override;
};
