#pragma once

#include "core/assistant/AssistantActions.h"
#include "core/values/JSON.h"

#include <QStringList>

#include <qcoro/qcorotask.h>

#include <functional>
#include <optional>

class Document;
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
    // update_document: changes a draft the editor isn't holding unsaved changes to. The
    // window takes a turn between the changes and their save, after which they are saved only
    // if the draft is still there, still a draft and not being edited.
    [[nodiscard]] QCoro::Task<AssistantActions::Answer> update(JSON arguments) const;

private:
    // Whether the document's total overflowed after the lines were added, when nothing changed
    // it after that check; none otherwise.
    [[nodiscard]] std::optional<bool> applyLines(
        const JSON &arguments, DocumentSession &session, QStringList &notes) const;
    void addUnbilledTime(DocumentSession &session, QStringList &notes) const;
    // The arguments applied to the session and empty lines removed; then, once `check` (if
    // any) passed, the session's edits pushed through to the store. The session is discarded
    // when anything fails.
    void work(const JSON &arguments, DocumentSession &session, QStringList &notes) const;
    void store(DocumentSession &session, const std::function<void()> &check = {}) const;
    // Throws the sentence for the assistant when, in the main context, `document` is gone or no
    // draft any more, or the window holds unsaved changes to it.
    void refuseChangedMeanwhile(const Document &document) const;

    AssistantActions &m_runner;
};
