#pragma once

#include <QPlainTextEdit>

// The plain text editor every multi-line field of the app is made of. A paste or drop takes
// only what the field can show: Qt's own insertion reads the first format of the data without
// checking there is one, and the system clipboard holds data without any format after login
// and once the program that filled it has quit, so Ctrl+V there crashed.
class PlainTextEdit : public QPlainTextEdit
{
    Q_OBJECT

public:
    explicit PlainTextEdit(QWidget *parent = nullptr);

protected:
    void insertFromMimeData(const QMimeData *source) override;
};
