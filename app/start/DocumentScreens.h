#pragma once

#include "ui/views/editor/DocumentEditor.h"

#include <QList>

class DocumentsModel;
class DocumentsView;
class RootView;

// The Invoices, Quotes and Recurring sections' screens in the main window, each making the
// open document's editor with the window's undo manager, the shared settings opener,
// `slotMakers` and the tracked-time sheet's maker. The invoice and quote lists are in the
// views' list slots.
namespace DocumentScreens {

// The rows that other screens put into the app's editors: the related-documents banner, the
// recurring schedule card and the payments section.
DocumentEditorSlots appSlots();

// The views in the order invoices, quotes, recurring; the window owns them.
QList<DocumentsView *> install(RootView &window, DocumentsModel *documents,
    const DocumentEditorSlots &slotMakers,
    const DocumentEditorSetup::TimeSheetMaker &timeSheet = {});

} // namespace DocumentScreens
