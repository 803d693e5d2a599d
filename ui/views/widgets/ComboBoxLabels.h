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
// Qt 6.4 offers a screen reader the value in no other way (no selection, no value, no text):
// Orca replaces the name by the label and then has no value to speak. So each shown box that
// is not editable also carries its current text as its accessible description, which Orca speaks
// after the label when the box takes the focus. (A change made with the arrow keys is not spoken
// yet: Qt 6.4 sends the description's change with the box in place of the text, which Orca
// refuses.) An editable box's value is its line edit's text, which readers find themselves.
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
    // Gives `box` its current text as its description, now and whenever the text changes.
    static void describe(QComboBox *box);

protected:
    bool eventFilter(QObject *watched, QEvent *event) override;
};
