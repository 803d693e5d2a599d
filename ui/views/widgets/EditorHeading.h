#pragma once

#include <QLabel>

// The heading of a section in the editor and the screens built like it: the caller's text
// shown as given (plain text, never translated), small, semibold and dimmed.
class EditorHeading : public QLabel
{
    Q_OBJECT

public:
    explicit EditorHeading(const QString &text, QWidget *parent = nullptr);
};
