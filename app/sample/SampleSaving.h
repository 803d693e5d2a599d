#pragma once

class Context;
class Document;
class DocumentSession;
class LineItem;

// How the sample builders and the demo modes save: a failed save is ignored and the script goes
// on with what the context holds. Main thread.
namespace SampleRendering::Saving {

void saveIgnoringErrors(Context *context);
void saveIgnoringErrors(DocumentSession &session);
// The session's document as a record of `context`; null when the session's save did not
// reach it.
[[nodiscard]] Document *savedDocument(const DocumentSession &session, Context *context);
// The first top-level line, which a new document always has.
[[nodiscard]] LineItem *firstLine(const Document &document);

} // namespace SampleRendering::Saving
