#pragma once

#include <memory>

class Business;
class Context;
class Document;

// The invoice the Templates pane previews: a made-up client and an invoice with three lines,
// carrying the business's currency, language, terms, default tax rate, number pattern, intro
// text and town, so that the preview looks like the user's own invoices. It lives in a child
// context that is never saved, and its number is only an example, so neither the store nor a
// number sequence ever sees it. Main thread only.
namespace SampleDocument {

struct Sample
{
    // Owns the client, the invoice and its lines; dropping it drops them unsaved.
    std::unique_ptr<Context> context;
    Document *document = nullptr;
};

// Builds the sample in a new child of `parent`; reads `business` only when the business can't
// be found through the child. Never fails.
[[nodiscard]] Sample make(Context *parent, Business *business);

} // namespace SampleDocument
