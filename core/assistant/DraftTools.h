#pragma once

#include "core/assistant/AssistantActions.h"
#include "core/values/JSON.h"

#include <QStringList>

#include <optional>

class DocumentSession;

// How an assistant drafts invoices and quotes: create_document and update_document, and the
// arguments both hand to apply(). Each call edits the draft in one session below the call's
// context, saves it through the runner and tells the window; a failure keeps nothing.
class DraftTools
{
public:
    explicit DraftTools(AssistantActions &runner);

    // The arguments' keys in their fixed order: the document's fields, then the lines
    // (removed, changed, added, unbilled time, the last invoice's lines), then the discount.
    // The first refusal throws AssistantError, the keys before it having changed the session.
    // Returns the notes for the assistant. Saves nothing.
    [[nodiscard]] QStringList apply(const JSON &arguments, DocumentSession &session) const;

    // create_document: a new draft invoice or quote by the connected assistant. Both answer
    // with what the reply shows, read once the draft is saved; the runner renders it.
    [[nodiscard]] AssistantActions::Answer create(const JSON &arguments) const;
    // update_document: changes a draft the editor isn't holding unsaved changes to.
    [[nodiscard]] AssistantActions::Answer update(const JSON &arguments) const;

private:
    // Whether the document's total overflowed after the lines were added, when nothing changed
    // it after that check; none otherwise.
    [[nodiscard]] std::optional<bool> applyLines(
        const JSON &arguments, DocumentSession &session, QStringList &notes) const;
    void addUnbilledTime(DocumentSession &session, QStringList &notes) const;
    // The session's edits pushed through to the store and the draft as the call's context
    // holds it; the session is discarded when anything fails.
    void finish(const JSON &arguments, DocumentSession &session, QStringList &notes) const;

    AssistantActions &m_runner;
};
