/*
 * Connects the invoice, quote and recurring sections to the main window, mostly through makers
 * that run later. install() builds one DocumentsView per kind straight away, but hands it
 * functions for its list and its editors. Those functions outlive the call, so they hold copies of
 * the settings and guarded pointers to the window and list header. `documents` is held as a plain
 * pointer and must outlive the views.
 */
#include "app/start/DocumentScreens.h"

#include "app/start/AppDocumentAlerts.h"
#include "ui/models/commands/CommandTargets.h"
#include "ui/models/navigation/SettingsOpener.h"
#include "ui/views/documents/DocumentFilterBar.h"
#include "ui/views/documents/DocumentList.h"
#include "ui/views/documents/DocumentsView.h"
#include "ui/views/documents/MadeByRecurringBanner.h"
#include "ui/views/documents/RecurringList.h"
#include "ui/views/editor/PaymentsSection.h"
#include "ui/views/editor/RecurringScheduleCard.h"
#include "ui/views/editor/RelatedDocumentsBanner.h"
#include "ui/views/main/RootView.h"
#include "ui/views/main/ScreenHeader.h"

#include <QPointer>

namespace DocumentScreens {

// The makers keep no pointer to what they create and give it no parent here, so the caller has to
// take it over.
DocumentEditorSlots appSlots()
{
    DocumentEditorSlots editorSlots;
    editorSlots.relatedDocumentsBanner = [](DocumentSession *session, DocumentsModel *model) {
        return new RelatedDocumentsBanner(session, model);
    };
    // The card needs only the session; the unnamed model parameter keeps the signature the slot is
    // called with.
    editorSlots.recurringScheduleCard = [](DocumentSession *session, DocumentsModel *) {
        return new RecurringScheduleCard(session);
    };
    editorSlots.paymentsSection = [](DocumentSession *session, DocumentsModel *model) {
        return new PaymentsSection(session, model);
    };
    return editorSlots;
}

QList<DocumentsView *> install(RootView &window, DocumentsModel *documents,
    const DocumentEditorSlots &slotMakers, const DocumentEditorSetup::TimeSheetMaker &timeSheet)
{
    // One maker is copied into all three views. `slotMakers` and `timeSheet` arrive as references,
    // perhaps to temporaries, so capturing them by reference could leave them dangling.
    auto makeEditor = [window = QPointer<RootView>(&window), documents, slotMakers, timeSheet](
                          DocumentSession *session) {
        DocumentEditorSetup setup;
        // If the window is gone by then, the editor gets no undo manager.
        setup.undoManager = window ? window->undoManager() : nullptr;
        setup.settingsOpener = SettingsOpener::shared();
        setup.slotMakers = slotMakers;
        // Asked for each new editor, so the answer is the one that holds when the editor is made,
        // not when the sections were installed.
        setup.recordsPayments = AppDocumentAlerts::hasPaymentSheet();
        setup.timeSheet = timeSheet;
        auto *editor = new DocumentEditor(session, documents, std::move(setup));
        return DocumentsView::Editor {editor, editor->header()};
    };
    QList<DocumentsView *> views;
    // This order is also that of the returned list: index 0 invoices, 1 quotes, 2 recurring.
    for (const DocumentKind kind :
        {DocumentKind::invoice, DocumentKind::quote, DocumentKind::recurring}) {
        auto *view = new DocumentsView(documents, kind, makeEditor);
        // Made when the section first shows, so that start-up reads no documents for
        // sections the user doesn't open.
        view->setListMaker(
            [documents, kind, header = QPointer<ScreenHeader>(view->listHeader())]() -> QWidget * {
                // Returns before the banner, payment and filter bar steps, which apply only to
                // invoices and quotes.
                if (kind == DocumentKind::recurring)
                    return new RecurringList(documents, header);
                auto *list = new DocumentList(documents, kind, header);
                // The invoice list, the one most visited and read ahead at start, keeps its
                // rows; the others let theirs go when their section is left.
                if (kind == DocumentKind::invoice)
                    list->setBanner(new MadeByRecurringBanner(documents));
                else
                    list->setReleasesRowsWhenHidden(true);
                list->setRecordsPayments(AppDocumentAlerts::hasPaymentSheet());
                list->setFilterBar(new DocumentFilterBar(documents, kind));
                return list;
            });
        window.setScreen(CommandTargets::section(kind), view, view->header());
        views.append(view);
    }
    return views;
}

} // namespace DocumentScreens
