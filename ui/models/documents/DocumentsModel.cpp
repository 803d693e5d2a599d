#include "ui/models/documents/DocumentsModel.h"

#include "ui/models/navigation/Navigator.h"

#include "core/documents/DocumentSession.h"
#include "core/documents/DocumentSessionError.h"
#include "core/documents/NumberingError.h"
#include "core/documents/RecurringInvoices.h"
#include "core/model/Document.h"
#include "core/model/LineItem.h"
#include "core/model/QuietFetch.h"
#include "core/model/SavedView.h"
#include "core/model/SearchText.h"
#include "core/store/Context.h"
#include "core/store/DelayTimer.h"
#include "core/store/StoreError.h"
#include "core/values/LocalizedSort.h"
#include "core/values/TextTrim.h"

#include <QLocale>

#include <algorithm>
#include <utility>

namespace {

// Runs `work` and gives the message of the failure the user should read, if it failed.
template<class Work>
std::optional<QString> failureOf(Work &&work)
{
    try {
        work();
    } catch (const StoreError &error) {
        return error.message();
    } catch (const DocumentSessionError &error) {
        return error.message();
    } catch (const NumberingError &error) {
        return error.message();
    }
    return std::nullopt;
}

} // namespace

DocumentsModel::DocumentsModel(Context *context, Business *business, Navigator *navigator,
    Clock clock, DayCalendar calendar, std::unique_ptr<DelayTimer> timer, QObject *parent)
    : QObject(parent)
    , m_context(context)
    , m_business(business)
    , m_navigator(navigator)
    , m_clock(std::move(clock))
    , m_calendar(std::move(calendar))
    , m_timer(std::move(timer))
    , m_sortOrder(DocumentSort::defaultOrder())
{
    Q_ASSERT(m_context && m_business && m_clock && m_timer);
}

DocumentsModel::~DocumentsModel()
{
    m_timer->cancel();
}

Navigator *DocumentsModel::navigator() const
{
    return m_navigator;
}

// ---------------------------------------------------------------- the open document

bool DocumentsModel::hasUnsavedChanges() const
{
    return m_session && m_session->hasChanges();
}

void DocumentsModel::setSession(std::unique_ptr<DocumentSession> session)
{
    std::unique_ptr<DocumentSession> old = std::exchange(m_session, std::move(session));
    if (m_session) {
        connect(m_session.get(), &DocumentSession::changed, this,
            &DocumentsModel::sessionChangedItsState);
    }
    emit sessionChanged();
    updateUnsavedChanges();
}

void DocumentsModel::sessionChangedItsState()
{
    updateUnsavedChanges();
}

void DocumentsModel::updateUnsavedChanges()
{
    const bool unsaved = hasUnsavedChanges();
    if (unsaved == m_hadUnsavedChanges)
        return;
    m_hadUnsavedChanges = unsaved;
    emit hasUnsavedChangesChanged();
}

void DocumentsModel::open(const Document &document)
{
    setSession(DocumentSession::openingDocument(document));
    setSelection({document.uuid()});
}

DocumentSession *DocumentsModel::newDocument(DocumentKind kind, const Client *client)
{
    std::unique_ptr<DocumentSession> made;
    if (std::optional<QString> failure = failureOf([&] {
            made = DocumentSession::newDocument(kind, client, m_context, m_clock());
        })) {
        setSaveFailure(std::move(failure));
        return nullptr;
    }
    setSession(std::move(made));
    setSearchText(QString());
    const QList<LineItem *> lines = m_session->document()->sortedItems();
    focus(lines.isEmpty() ? nullptr : lines.first());
    return m_session.get();
}

void DocumentsModel::close()
{
    if (m_session)
        m_session->discard();
    setSession(nullptr);
    if (m_focusedLine) {
        m_focusedLine.reset();
        emit focusedLineChanged();
    }
}

bool DocumentsModel::save()
{
    if (!m_session)
        return true;
    if (std::optional<QString> failure = failureOf([this] { m_session->save(); })) {
        setSaveFailure(std::move(failure));
        updateUnsavedChanges();
        return false;
    }
    const QUuid id = m_session->document()->uuid();
    if (document(id))
        setSelection({id});
    if (m_session->document()->kind() == DocumentKind::recurring) {
        if (!runRecurring(m_clock()).isEmpty()) {
            // The run may have moved this template's next date on in the main context.
            m_session->context()->refresh(m_session->document(), true);
            m_session->context()->processPendingChanges();
        }
    }
    updateUnsavedChanges();
    return true;
}

void DocumentsModel::requestClose(Action then)
{
    if (hasUnsavedChanges()) {
        setPendingLeave([model = QPointer<DocumentsModel>(this), then = std::move(then)] {
            if (model)
                model->close();
            if (then)
                then();
        });
        return;
    }
    close();
    if (then)
        then();
}

void DocumentsModel::resolvePendingLeave(bool save)
{
    if (save) {
        if (!this->save()) {
            setPendingLeave({});
            return;
        }
    } else if (m_session) {
        m_session->discard();
    }
    const Action action = std::exchange(m_pendingLeave, {});
    emit pendingLeaveChanged();
    if (action)
        action();
}

void DocumentsModel::cancelPendingLeave()
{
    setPendingLeave({});
}

void DocumentsModel::setPendingLeave(Action action)
{
    m_pendingLeave = std::move(action);
    emit pendingLeaveChanged();
}

void DocumentsModel::change(Document &document, const std::function<void(Document &)> &body)
{
    if (m_session && m_session->document()->uuid() == document.uuid()) {
        body(*m_session->document());
        m_session->context()->processPendingChanges();
        save();
        return;
    }
    body(document);
}

void DocumentsModel::setSaveFailure(std::optional<QString> failure)
{
    m_saveFailure = std::move(failure);
    emit saveFailureChanged();
}

void DocumentsModel::clearSaveFailure()
{
    setSaveFailure(std::nullopt);
}

// ---------------------------------------------------------------- editor focus and requests

LineItem *DocumentsModel::focusedLine() const
{
    if (!m_session || !m_focusedLine)
        return nullptr;
    const QList<LineItem *> lines = m_session->document()->linesInOrder();
    const auto found = std::find_if(lines.begin(), lines.end(), [this](const LineItem *line) {
        return !line->isDeleted() && line->uuid() == *m_focusedLine;
    });
    return found == lines.end() ? nullptr : *found;
}

void DocumentsModel::setFocusedLine(const LineItem *line)
{
    m_focusedLine = line ? std::optional<QUuid>(line->uuid()) : std::nullopt;
    emit focusedLineChanged();
}

void DocumentsModel::setFocusTarget(std::optional<QUuid> target)
{
    m_focusTarget = std::move(target);
    emit focusTargetChanged();
}

void DocumentsModel::focus(const LineItem *line)
{
    setFocusTarget(line ? std::optional<QUuid>(line->uuid()) : std::nullopt);
    ++m_focusRequest;
    emit focusRequestChanged();
}

void DocumentsModel::addItem()
{
    if (!m_session)
        return;
    LineItem *after = focusedLine();
    if (after && after->parent())
        after = after->parent();
    focus(m_session->addLine(after, nullptr));
}

void DocumentsModel::requestCatalog()
{
    ++m_catalogRequest;
    emit catalogRequestChanged();
}

void DocumentsModel::setShowsPreview(bool shows)
{
    m_showsPreview = shows;
    emit showsPreviewChanged();
}

// ---------------------------------------------------------------- lists

void DocumentsModel::setSelection(const QSet<QUuid> &selection)
{
    m_selection = selection;
    emit selectionChanged();
}

void DocumentsModel::setSearchText(const QString &text)
{
    m_searchText = text;
    emit searchTextChanged();
    m_timer->cancel();
    if (text.isEmpty()) {
        setAppliedSearchText(QString());
        return;
    }
    // The timer belongs to the model, so it never calls into a model that is gone.
    m_timer->start(searchDelay, [this, text] { setAppliedSearchText(text); });
}

void DocumentsModel::setAppliedSearchText(const QString &text)
{
    m_appliedSearchText = text;
    m_searchWords = SearchText::Words(text);
    emit appliedSearchTextChanged();
}

void DocumentsModel::setSortOrder(const QList<DocumentSort> &order)
{
    m_sortOrder = order;
    emit sortOrderChanged();
}

const DocumentFilter &DocumentsModel::filter(DocumentKind listKind) const
{
    return listKind == DocumentKind::quote ? m_quoteFilter : m_invoiceFilter;
}

void DocumentsModel::setFilter(const DocumentFilter &filter, DocumentKind listKind)
{
    if (listKind == DocumentKind::quote) {
        m_quoteFilter = filter;
        emit quoteFilterChanged();
    } else {
        m_invoiceFilter = filter;
        emit invoiceFilterChanged();
    }
}

Document *DocumentsModel::document(const QUuid &id) const
{
    FetchRequest request;
    request.predicate = Predicate::equal(QStringLiteral("uuid"), id);
    return QuietFetch::first<Document>(m_context, request);
}

QList<Document *> DocumentsModel::documents(const QList<DocumentKind> &kinds) const
{
    QVariantList raws;
    for (const DocumentKind kind : kinds)
        raws.append(int(rawValue(kind)));
    FetchRequest request;
    request.predicate = Predicate::in(QStringLiteral("kindRaw"), raws);
    return QuietFetch::all<Document>(m_context, request);
}

QList<DocumentRow> DocumentsModel::rows(const QList<DocumentKind> &kinds) const
{
    try {
        return DocumentRow::fetch(m_context, kinds, LocalizedSort::standardCollator(QLocale()));
    } catch (const StoreError &) {
        return {};
    }
}

QList<DocumentRow> DocumentsModel::visible(
    QList<DocumentRow> rows, DocumentKind listKind, const QDateTime &today) const
{
    const DocumentFilter::OnDay listFilter(filter(listKind), today, m_calendar);
    const auto hidden = [&](const DocumentRow &row) {
        return !listFilter.matches(row)
            || !m_searchWords.allOccurInFolded(row.foldedSearchText);
    };
    rows.erase(std::remove_if(rows.begin(), rows.end(), hidden), rows.end());
    DocumentSort::sort(rows, m_sortOrder);
    return rows;
}

SavedView *DocumentsModel::saveView(const QString &name, DocumentKind listKind)
{
    const QList<SavedView *> others = SavedView::all(listKind, m_context);
    int32_t sortIndex = 0;
    for (const SavedView *other : others)
        sortIndex = std::max(sortIndex, other->sortIndex() + 1);
    SavedView *view = m_context->insertNew<SavedView>();
    view->setName(TextTrim::whiteSpaceAndLineBreaks(name));
    view->setListKindRaw(rawValue(listKind));
    filter(listKind).store(*view);
    view->setSortIndex(sortIndex);
    return view;
}

void DocumentsModel::deleteView(SavedView *view)
{
    if (view)
        m_context->deleteObject(view);
}

// ---------------------------------------------------------------- recurring invoices

QList<Document *> DocumentsModel::runRecurring(const QDateTime &today)
{
    QList<Document *> made;
    if (std::optional<QString> failure = failureOf([&] {
            made = RecurringInvoices::makeDue(m_context, today, recurringLimit, m_calendar);
        })) {
        setRecurringFailure(std::move(failure));
        return {};
    }
    if (made.isEmpty())
        return made;
    for (const Document *invoice : std::as_const(made))
        m_madeByRecurring.append(invoice->uuid());
    emit madeByRecurringChanged();
    return made;
}

void DocumentsModel::setMadeByRecurring(const QList<QUuid> &ids)
{
    m_madeByRecurring = ids;
    emit madeByRecurringChanged();
}

void DocumentsModel::setRecurringFailure(std::optional<QString> failure)
{
    m_recurringFailure = std::move(failure);
    emit recurringFailureChanged();
}

void DocumentsModel::clearRecurringFailure()
{
    setRecurringFailure(std::nullopt);
}

// ---------------------------------------------------------------- failures and notices

void DocumentsModel::clearExportFailure()
{
    m_exportFailure.reset();
    emit exportFailureChanged();
}

void DocumentsModel::clearRemoteNotice()
{
    m_remoteNotice.reset();
    emit remoteNoticeChanged();
}
