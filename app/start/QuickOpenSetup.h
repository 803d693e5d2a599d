#pragma once

class CatalogModel;
class ClientsModel;
class DocumentsModel;
class Navigator;
class QuickOpen;
class TimeTracker;

// Teaches Quick Open where a found record opens and which of the app's commands it offers.
// Anything that replaces or closes the open document passes the documents model's
// unsaved-changes question; section switches pass the window's section guard, which watches
// the navigator.
namespace QuickOpenSetup {

struct Models
{
    Navigator *navigator = nullptr;
    ClientsModel *clients = nullptr;
    CatalogModel *catalog = nullptr;
    DocumentsModel *documents = nullptr;
    TimeTracker *tracker = nullptr;
};

// Sets the record routing and registers the fifteen actions in their order; installing
// again keeps them in that order. Any model may be null: what needs it then does nothing.
// The models must outlive `quickOpen`'s use of them (they are held weakly).
void install(QuickOpen *quickOpen, const Models &models);

} // namespace QuickOpenSetup
