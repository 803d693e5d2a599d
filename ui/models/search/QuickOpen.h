#pragma once

#include "core/search/QuickSearch.h"
#include "core/search/SearchItem.h"

#include <QHash>
#include <QList>
#include <QObject>
#include <QPointer>
#include <QString>

#include <functional>
#include <optional>

class SearchIndex;

// The Quick Open palette's model: whether it shows, the typed query and the highlighted row
// over the entries of the store's index and of the actions the main window registers. Each
// opening takes the index of that moment; records changed while the palette is open show at
// the next opening, and so do the records of an index still being built when it opened, as
// soon as the build lands. Main thread only.
class QuickOpen final : public QObject
{
    Q_OBJECT
    Q_PROPERTY(bool isPresented READ isPresented WRITE setPresented NOTIFY isPresentedChanged)
    Q_PROPERTY(QString query READ query WRITE setQuery NOTIFY queryChanged)
    Q_PROPERTY(int selected READ selected WRITE setSelected NOTIFY selectedChanged)

public:
    static constexpr int limitPerKind = 6;
    static constexpr int limitInAll = 30;

    explicit QuickOpen(SearchIndex *index, QObject *parent = nullptr);

    [[nodiscard]] bool isPresented() const { return m_presented; }
    // Showing takes the index's entries of the moment and highlights the first row; hiding
    // empties the query. Setting the current value does nothing.
    void setPresented(bool presented);
    [[nodiscard]] const QString &query() const { return m_query; }
    // Every assignment, of the same text too, highlights the first row.
    void setQuery(const QString &query);
    [[nodiscard]] int selected() const { return m_selected; }
    void setSelected(int selected);

    // The index's entries and the actions ranked against the query, at most 6 of a kind and
    // 30 in all, grouped by kind; an empty query lists no actions.
    [[nodiscard]] const QList<SearchItem> &results() const;
    // The index is still being built on another thread: the results hold the actions alone
    // until resultsChanged.
    [[nodiscard]] bool isBuilding() const;

    // Registers the action "action-" + title; registering a title again replaces its image,
    // keywords and closure and keeps its first place among the actions.
    void addAction(const QString &title, const QString &systemImage, const QString &keywords,
        std::function<void()> run);
    // The action entries in registration order.
    [[nodiscard]] const QList<SearchItem> &actionItems() const { return m_actionItems; }

    void toggle();
    // Moves the highlight by `delta` rows, wrapping around; nothing on an empty list.
    void moveSelection(int delta);
    // Runs `item`, or the highlighted row when none is given (nothing when there is none):
    // the palette closes first, then the entry's action runs or `openRecord` gets it.
    void activate(const std::optional<SearchItem> &item = std::nullopt);

    // Where an entry that is no registered action goes; does nothing by default.
    using RecordRouter = std::function<void(const SearchItem &)>;
    void setOpenRecord(RecordRouter openRecord) { m_openRecord = std::move(openRecord); }

signals:
    void isPresentedChanged(bool isPresented);
    void queryChanged(const QString &query);
    void selectedChanged(int selected);
    // The index's build landed while the palette showed.
    void resultsChanged();

private:
    void invalidateResults() { m_resultsValid = false; }

    QPointer<SearchIndex> m_index;
    bool m_presented = false;
    QString m_query;
    int m_selected = 0;
    QuickSearch::Ranking m_items; // the index at the last opening
    QuickSearch::Ranking m_actionRanking;
    QList<SearchItem> m_actionItems;
    QHash<QString, std::function<void()>> m_actions;
    QHash<QString, int> m_actionOrder; // never shrinks
    RecordRouter m_openRecord = [](const SearchItem &) {};

    mutable bool m_resultsValid = false;
    mutable QList<SearchItem> m_results;
};
