#pragma once

#include "ui/views/widgets/PlainTextEdit.h"

#include <functional>
#include <optional>

// A text field for a few lines: it is as tall as its text, from `minimumLines` up to
// `maximumLines` (then it scrolls), and tells when editing finishes as a line edit does.
// Tab moves on instead of typing a tab.
//
// Text too long to edit here (what an import, a paste, a peer or a sync may bring) shows its
// beginning, read-only, under a line saying so, and stays whole in text(): the text engine lays
// out a paragraph whole, on every width change and every keystroke, and a paragraph of a
// megabyte held the window for minutes. Hence text() and setText() instead of the plain text
// editor's own, which would read and write what shows.
class GrowingTextEdit : public PlainTextEdit
{
    Q_OBJECT

public:
    // Longest text, and longest paragraph, that the field shows to edit. Laying out a paragraph
    // of this length takes a few milliseconds even as one word, which wraps in quadratic time.
    static constexpr qsizetype editableLength = 100'000;
    static constexpr qsizetype editableParagraph = 10'000;
    // How much of a longer text shows.
    static constexpr qsizetype shownLength = 2'000;

    explicit GrowingTextEdit(
        int minimumLines = 1, int maximumLines = 10, QWidget *parent = nullptr);

    [[nodiscard]] int minimumLines() const { return m_minimumLines; }
    [[nodiscard]] int maximumLines() const { return m_maximumLines; }
    // The lines the text takes at the current width, wrapped lines counted.
    [[nodiscard]] int lineCount() const;

    // The field's text, whole also when only its beginning shows.
    [[nodiscard]] QString text() const;
    // Shows `text` as a new text: nothing to undo.
    void setText(const QString &text);
    // Puts `text` in place of the field's as one edit, which Undo takes back.
    void replaceText(const QString &text);
    // Whether the text is too long to edit here and only its beginning shows.
    [[nodiscard]] bool showsBeginningOnly() const { return m_long.has_value(); }
    [[nodiscard]] static bool editable(QStringView text);
    // Shows in `field` the line saying `text` is too long to edit there and the beginning of
    // `text`, not as an edit; for other fields that keep such text whole as this one does.
    static void showBeginningIn(QPlainTextEdit &field, const QString &text);
    // The whole text a paste of `source` into `field` would make, when too long to edit there;
    // nothing when the field takes the paste as any other.
    [[nodiscard]] static std::optional<QString> pastedTooLong(
        const QPlainTextEdit &field, const QMimeData *source);

    // Would read or write what shows; text() and setText() hold the whole text.
    QString toPlainText() const = delete;
    void setPlainText(const QString &text) = delete;

    // Asked as the field's width changes, once its text was wrapped at a width: whether the
    // text may keep its old wrapping (and the field its height) until catchUpWidth(). Laying
    // out a long text again takes milliseconds, and a window's width change reaches every field
    // at once. `wider`: whether the new width is the larger.
    using WidthWait = std::function<bool(const GrowingTextEdit &field, bool wider)>;
    void setWidthWait(WidthWait wait) { m_widthWait = std::move(wait); }
    // Whether the text is wrapped at a width the field no longer has.
    [[nodiscard]] bool isBehindWidth() const { return m_behindWidth; }
    // Wraps the text at the field's width now, when it waits.
    void catchUpWidth();

    [[nodiscard]] QSize sizeHint() const override;
    [[nodiscard]] QSize minimumSizeHint() const override;

signals:
    // When the field loses keyboard focus.
    void editingFinished();
    // A width change waits: the text keeps its old wrapping until catchUpWidth().
    void widthWaiting();

protected:
    void focusOutEvent(QFocusEvent *event) override;
    void resizeEvent(QResizeEvent *event) override;
    void changeEvent(QEvent *event) override;
    void insertFromMimeData(const QMimeData *source) override;

private:
    // Lays the text out at the width `event` tells, and fits the height to it.
    void wrapAt(QResizeEvent *event);
    [[nodiscard]] int heightFor(int lines) const;
    void fitHeight();
    void showBeginning(const QString &text);

    const int m_minimumLines;
    const int m_maximumLines;
    int m_height = 0;
    bool m_resizingAgain = false;
    // The viewport's width the text was last wrapped at; 0 before it was.
    int m_wrappedWidth = 0;
    bool m_behindWidth = false;
    WidthWait m_widthWait;
    // The whole text while only its beginning shows.
    std::optional<QString> m_long;
    // Whether the field was read-only before a long text made it so.
    bool m_readOnlyBefore = false;
};
