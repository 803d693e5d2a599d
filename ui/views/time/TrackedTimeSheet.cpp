/*
 * Opens a time invoice sheet for a request and turns the way it ends into at most one answer.
 * show() copies the request's terms into a draft, the sheet edits that draft, and confirming reads
 * the result back out of it. Confirming and the sheet's `finished` signal share the `answered`
 * flag, so whichever comes first decides.
 */
#include "ui/views/time/TrackedTimeSheet.h"

#include "ui/models/time/TimeInvoiceDraft.h"
#include "ui/views/time/TimeInvoiceSheet.h"

#include <QWidget>

#include <memory>

TrackedTimeSheet::TrackedTimeSheet(QWidget *parent, Clock clock, DayCalendar calendar)
    : m_parent(parent)
    , m_clock(std::move(clock))
    , m_calendar(std::move(calendar))
{ }

TrackedTimeSheet::~TrackedTimeSheet()
{
    // The section that asked goes with us; its answer has nowhere to go.
    if (m_current)
        m_current->deleteLater();
}

void TrackedTimeSheet::show(const TimeSheetRequest &request, Answer answer)
{
    // One sheet at a time: a request made while another is open ends here, and its answer isn't
    // called.
    if (m_current)
        return;
    TimeInvoiceDraft::Terms terms;
    terms.client = request.client;
    terms.hourlyRate = request.hourlyRate;
    terms.currencyCode = request.currencyCode;
    terms.roundingMinutes = request.roundingMinutes;
    terms.language = request.language;
    terms.locale = request.locale;
    auto *draft = new TimeInvoiceDraft(request.candidates, terms, m_clock, m_calendar);

    // Answered once: by the confirming button, or as none when the sheet ends otherwise.
    auto answered = std::make_shared<bool>(false);
    // The callbacks must exist before the sheet they act on, so they share this holder, which is
    // filled once the sheet is made.
    auto shown = std::make_shared<QPointer<TimeInvoiceSheet>>();
    auto confirm = [draft, answer, answered, shown] {
        if (*answered)
            return;
        *answered = true;
        TimeSheetAnswer confirmed;
        confirmed.chosen = draft->chosen();
        confirmed.grouping = draft->grouping();
        confirmed.hourlyRate = draft->hourlyRate();
        confirmed.roundingMinutes = draft->roundingMinutes();
        // The answer may take the sheet down with it, so a guarded copy is kept on the stack and
        // tested before accept(). The `finished` signal that follows finds `answered` set and
        // stays quiet.
        const QPointer<TimeInvoiceSheet> sheet = *shown;
        answer(confirmed);
        if (sheet)
            sheet->accept();
    };
    auto cancel = [shown] {
        if (*shown)
            (*shown)->reject();
    };
    auto *sheet = new TimeInvoiceSheet(draft, request.title, actionTitle(draft->chosen().size()),
        confirm, cancel, m_parent ? m_parent->window() : nullptr);
    *shown = sheet;
    m_current = sheet;
    // The sheet owns the draft its callbacks use, and closing deletes both. `m_current` then turns
    // null, which lets show() open the next one.
    draft->setParent(sheet);
    sheet->setAttribute(Qt::WA_DeleteOnClose);
    QObject::connect(draft, &TimeInvoiceDraft::chosenChanged, sheet,
        [sheet, draft] { sheet->setAction(actionTitle(draft->chosen().size())); });
    QObject::connect(sheet, &QDialog::finished, sheet, [answer, answered] {
        if (*answered)
            return;
        *answered = true;
        answer(std::nullopt);
    });
    sheet->open();
}
