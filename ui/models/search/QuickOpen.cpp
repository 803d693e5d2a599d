/*
 * Keeps the state behind the palette and ranks the index's snapshot and the registered actions
 * against the query. Opening swaps in a snapshot, typing replaces the query, and registering an
 * action rebuilds the action ranking. Each of these only marks the cached results stale; results()
 * ranks again at the next read. The cache is invalidated before the signals go out, so a slot that
 * reads results() at once gets the new list.
 */
#include "ui/models/search/QuickOpen.h"

#include "core/search/SearchIndex.h"


#include <vector>

namespace {

// Actions carry dates just after the start of 2001, the first registered the latest, so that
// actions of equal score keep their registration order under the date tie-break.
QDateTime actionDate(int order)
{
    // Order 0 gives 02:46:40 and order 1 gives 02:46:39, so a lower order is the later date.
    return QDateTime(QDate(2001, 1, 1), QTime(0, 0), Qt::UTC).addSecs(10000 - order);
}

} // namespace

QuickOpen::QuickOpen(SearchIndex *index, QObject *parent)
    : QObject(parent)
    , m_index(index)
{
    if (!index)
        return;
    connect(index, &SearchIndex::built, this, [this] {
        // A closed palette needs nothing here, since the next opening takes its own snapshot.
        if (!m_presented || !m_index)
            return;
        m_items = m_index->snapshot();
        invalidateResults();
        setSelected(0);
        emit resultsChanged();
    });
}

bool QuickOpen::isBuilding() const
{
    return m_index && m_index->isBuilding();
}

void QuickOpen::setPresented(bool presented)
{
    if (presented == m_presented)
        return;
    m_presented = presented;
    if (presented) {
        if (m_index)
            m_items = m_index->snapshot();
        invalidateResults();
        setSelected(0);
    } else {
        // Goes through setQuery(), so closing also returns the highlight to the first row and
        // reports the emptied query before isPresentedChanged.
        setQuery(QString());
    }
    emit isPresentedChanged(presented);
}

void QuickOpen::setQuery(const QString &query)
{
    const bool changed = query != m_query;
    m_query = query;
    if (changed) {
        invalidateResults();
        emit queryChanged(m_query);
    }
    setSelected(0);
}

void QuickOpen::setSelected(int selected)
{
    if (selected == m_selected)
        return;
    m_selected = selected;
    emit selectedChanged(selected);
}

const QList<SearchItem> &QuickOpen::results() const
{
    if (!m_resultsValid) {
        m_results = QuickSearch::Ranking::results(
            {&m_items, &m_actionRanking}, m_query, limitPerKind, limitInAll);
        m_resultsValid = true;
    }
    return m_results;
}

void QuickOpen::addAction(const QString &title, const QString &systemImage,
    const QString &keywords, std::function<void()> run)
{
    const QString id = QStringLiteral("action-") + title;
    m_actionItems.removeIf([&id](const SearchItem &item) { return item.id() == id; });
    // A new title takes the count of titles known so far: 0, then 1, then 2. Registering the
    // second one again finds its 1 and keeps it.
    const int order = m_actionOrder.value(id, int(m_actionOrder.size()));
    m_actionOrder.insert(id, order);
    m_actionItems.append(SearchItem(id, SearchKind::action, title, {}, systemImage, keywords,
        actionDate(order), std::nullopt));
    m_actions.insert(id, std::move(run));
    std::vector<int64_t> places;
    places.reserve(size_t(m_actionItems.size()));
    // Runs parallel to m_actionItems, giving the ranking each action's first order instead of its
    // position in the list.
    for (const SearchItem &item : std::as_const(m_actionItems))
        places.push_back(m_actionOrder.value(item.id()));
    m_actionRanking = QuickSearch::Ranking(m_actionItems, places);
    invalidateResults();
}

void QuickOpen::toggle()
{
    setPresented(!m_presented);
}

void QuickOpen::moveSelection(int delta)
{
    const auto count = int(results().size());
    if (count == 0)
        return;
    // Reducing delta first keeps the sum from going negative: with 5 rows and row 0 selected, -1
    // gives 4 and -7 gives (0 - 2 + 5) % 5 = 3.
    setSelected((m_selected + delta % count + count) % count);
}

void QuickOpen::activate(const std::optional<SearchItem> &item)
{
    const QList<SearchItem> shown = results();
    std::optional<SearchItem> target = item;
    if (!target) {
        // setSelected() accepts any number, so the row is checked against the list here.
        if (m_selected < 0 || m_selected >= shown.size())
            return;
        target = shown[m_selected];
    }
    // The target is settled before this call, because closing empties the query and resets the
    // highlight, after which m_selected would refer to another list.
    setPresented(false);
    const auto action = m_actions.constFind(target->id());
    if (action != m_actions.constEnd()) {
        const std::function<void()> run = *action; // the action may register actions anew
        if (run)
            run();
    } else {
        m_openRecord(*target);
    }
}

#include "moc_QuickOpen.cpp"
