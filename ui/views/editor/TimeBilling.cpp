/*
 * Does the work on both sides of the tracked-time sheet. request() gathers what the sheet starts
 * from, and confirm() turns the answer into lines and hands them to the session. confirm() needs
 * the request the answer belongs to, since the chosen ids are looked up among its candidates.
 */
#include "ui/views/editor/TimeBilling.h"

#include "ui/views/editor/LineRules.h"
#include "ui/models/documents/DocumentsModel.h"

#include "core/documents/DocumentSession.h"
#include "core/documents/TimeInvoicing.h"
#include "core/documents/TimeMath.h"
#include "core/model/Business.h"
#include "core/model/Client.h"
#include "core/model/Document.h"
#include "core/model/TimeEntry.h"
#include "core/print/PrintedDocument.h"
#include "core/store/Context.h"
#include "core/values/PlainText.h"

#include <QCoreApplication>


QString TimeSheet::actionTitle(qsizetype chosen)
{
    if (chosen == 1)
        return QCoreApplication::translate("LinesSection", "Add Time");
    return QCoreApplication::translate("LinesSection", "Add %1 Entries").arg(chosen);
}

namespace TimeBilling {

QString sheetTitle(const Document &document)
{
    const Client *client = document.client();
    return QCoreApplication::translate("LinesSection", "Add Time for %1")
        .arg(client ? PlainText::isolated(client->displayName())
                    : QCoreApplication::translate("LinesSection", "No Client"));
}

TimeSheetRequest request(const DocumentSession &session, const DocumentsModel &model)
{
    const Document &document = *session.document();
    // The session's document and the model's business are used without a check, so both must exist
    // before this is called.
    const Business &business = *model.business();
    // The document's client may belong to another context, so its object ID is looked up in the
    // model's. The result is null if nothing is found there or the record is no Client; the
    // request then has no candidates, but rate and texts are still filled in.
    Client *client = nullptr;
    if (const Client *own = document.client())
        client = dynamic_cast<Client *>(model.context()->existingObject(own->objectID()));

    TimeSheetRequest request;
    request.title = sheetTitle(document);
    if (client) {
        request.candidates = TimeInvoicing::inStartOrder(
            TimeInvoicing::candidates(client, session.pendingTimeEntryIDs()));
    }
    request.client = client;
    request.hourlyRate = TimeMath::hourlyRate(client, business);
    request.currencyCode = document.currencyCode();
    request.roundingMinutes = business.timeRoundingMinutes();
    request.language = document.language();
    request.locale = PrintedDocument::locale(document.language(), business.countryCode());
    return request;
}

QList<LineItem *> confirm(DocumentSession &session, const DocumentsModel &model,
    const TimeSheetRequest &request, const TimeSheetAnswer &answer)
{
    // Walking the candidates instead of the set of ids keeps their order: for candidates A, B, C
    // and chosen C and A, the result is A, C. An id that is no candidate is ignored.
    QList<TimeEntry *> chosen;
    for (TimeEntry *entry : request.candidates) {
        if (answer.chosen.contains(entry->id()))
            chosen.append(entry);
    }
    // Rate and rounding come from the answer, as the user may confirm other values than the
    // request offered; language and locale stay the request's.
    const QList<TimeInvoicing::Line> lines = TimeInvoicing::lines(chosen, answer.grouping,
        answer.hourlyRate, answer.roundingMinutes, request.language, request.locale);
    return session.addTimeLines(lines, LineRules::referenceLine(model.focusedLine()));
}

} // namespace TimeBilling
