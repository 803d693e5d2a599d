#pragma once

#include "ui/views/widgets/PlainTextEdit.h"

#include <QString>

#include <optional>

// The framed field in which an e-mail message is written: plain text with line breaks, typed
// as is (no quote or dash substitution). It keeps no text of its own: the owner shows a value
// with setText() and hears every change the user makes through textEdited(). A placeholder
// token chosen outside the field is put in with setInsertion().
//
// Text too long to edit here (a template, or a client's or document's value filled into one,
// as an import or a sync may bring) shows its beginning read-only, as in a growing field
// (GrowingTextEdit), and stays whole in text().
class MessageEditor : public PlainTextEdit
{
    Q_OBJECT

public:
    explicit MessageEditor(QWidget *parent = nullptr);

    [[nodiscard]] QString text() const { return m_long ? *m_long : toPlainText(); }
    // Replaces the shown text only when it differs, so that caret and selection survive an
    // owner writing back what the user just typed.
    void setText(const QString &text);

    // A token waiting to go in; absent once it is in.
    [[nodiscard]] const std::optional<QString> &insertion() const { return m_insertion; }
    // Queues the token: one event-loop turn later it replaces the selection (or goes in at
    // the caret), the caret stands after it, textEdited() reports it as typed text would,
    // and the insertion is cleared.
    void setInsertion(const std::optional<QString> &token);
    // Whether the text is too long to edit here and only its beginning shows.
    [[nodiscard]] bool showsBeginningOnly() const { return m_long.has_value(); }

signals:
    // The user changed the text (typed, pasted, undone or a token inserted); not emitted for
    // setText().
    void textEdited(const QString &text);
    void insertionChanged();

protected:
    void insertFromMimeData(const QMimeData *source) override;

private:
    void insertPending();
    void showBeginning(const QString &text);

    std::optional<QString> m_insertion;
    // The whole text while only its beginning shows.
    std::optional<QString> m_long;
    bool m_settingText = false;
    bool m_insertionQueued = false;
};
