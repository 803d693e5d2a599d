#pragma once

#include "ui/views/widgets/PlainTextEdit.h"

// A text field for a few lines: it is as tall as its text, from `minimumLines` up to
// `maximumLines` (then it scrolls), and tells when editing finishes as a line edit does.
// Tab moves on instead of typing a tab.
class GrowingTextEdit : public PlainTextEdit
{
    Q_OBJECT

public:
    explicit GrowingTextEdit(
        int minimumLines = 1, int maximumLines = 10, QWidget *parent = nullptr);

    [[nodiscard]] int minimumLines() const { return m_minimumLines; }
    [[nodiscard]] int maximumLines() const { return m_maximumLines; }
    // The lines the text takes at the current width, wrapped lines counted.
    [[nodiscard]] int lineCount() const;

    [[nodiscard]] QSize sizeHint() const override;
    [[nodiscard]] QSize minimumSizeHint() const override;

signals:
    // When the field loses keyboard focus.
    void editingFinished();

protected:
    void focusOutEvent(QFocusEvent *event) override;
    void resizeEvent(QResizeEvent *event) override;
    void changeEvent(QEvent *event) override;

private:
    [[nodiscard]] int heightFor(int lines) const;
    void fitHeight();

    const int m_minimumLines;
    const int m_maximumLines;
    int m_height = 0;
    bool m_resizingAgain = false;
};
