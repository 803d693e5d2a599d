#pragma once

#include <QPlainTextEdit>

#include <optional>
#include <utility>

// The plain text editor every multi-line field of the app is made of. A paste or drop takes
// only what the field can show, the text of whichever plain-text form the data offers
// (MimeText): Qt's own insertion reads the first format of the data without checking there is
// one, and the system clipboard holds data without any format after login and once the program
// that filled it has quit, so Ctrl+V there crashed; and Qt takes no text from data that offers
// only "text/plain;charset=utf-8".
//
// What goes in by any way (typed, pasted, dropped, an input method's, an assistive tool's
// through the accessibility interface) is kept as a multi-line field keeps text: control
// characters other than tab are dropped and line breaks become the field's own, in the same
// undo step as the edit that brought them (PlainText::entered).
class PlainTextEdit : public QPlainTextEdit
{
    Q_OBJECT

public:
    explicit PlainTextEdit(QWidget *parent = nullptr);

protected:
    [[nodiscard]] bool canInsertFromMimeData(const QMimeData *source) const override;
    void insertFromMimeData(const QMimeData *source) override;

private:
    void noteChange(int from, int added);
    void cleanChange();

    // The characters the edits since the last clean-up put in: from, to.
    std::optional<std::pair<int, int>> m_changed;
    bool m_cleaning = false;
};
