#pragma once

#include "core/search/SearchItem.h"

#include <QByteArray>
#include <QByteArrayView>
#include <QCollator>
#include <QList>
#include <QSharedData>
#include <QLocale>
#include <QMutex>
#include <QString>
#include <QStringList>

#include <cstdint>
#include <functional>
#include <optional>
#include <vector>

// Matching and ranking of quick-open entries: pure functions over values, safe on any thread.
//
// A query is folded and split into words; an entry matches when its folded text holds every
// word, and scores by where each word stands in its folded title. Entries of equal score are
// ordered newest first (undated last), then by title in the locale's standard order (numbers by
// value; letter case only between titles that differ in nothing else), then as given. The
// ranked entries are capped at `limit` per kind and `total` in all, and grouped by kind.
namespace QuickSearch {

// Case, diacritics and full- or half-width forms folded, then "ß" as "ss"; isolates and their
// ends left out. Independent of the locale; spaces and punctuation stay, nothing is trimmed.
[[nodiscard]] QString fold(const QString &text);

// The folded query split at every kind of white space, empty pieces dropped.
[[nodiscard]] QStringList words(const QString &query);

// 0 for no words; none when a word is missing from the entry's folded text; otherwise each
// word's points against the folded title, summed (a repeated word counts each time).
[[nodiscard]] std::optional<int64_t> score(const SearchItem &item, const QStringList &words);

// The entries to show for a query as typed (without their keywords, as a Ranking keeps
// them): at most `limit` of each kind and `total` in all,
// grouped by kind (in kind order for a query without words, which lists no actions;
// otherwise in the order the kinds first rank). Titles are compared in `locale`.
[[nodiscard]] QList<SearchItem> results(const QList<SearchItem> &items, const QString &query,
    int limit, int total, const QLocale &locale = QLocale());

// The same results for many queries over one large list: the entries are ordered once by
// the tie keys, so that a query only scores them and gathers them by score. Entries can leave
// and join at their place without ordering the rest again. Copies share their data until one
// of them changes, so handing out the ranking of the moment costs nothing. The entries are
// kept without their keywords (SearchItem::withoutKeywords), which only their folded texts need.
class Ranking
{
public:
    // Entries of equal date and title keep the given order.
    explicit Ranking(QList<SearchItem> items = {}, const QLocale &locale = QLocale());
    // The same with each entry's place among entries of equal date and title given as
    // `places` (ascending), so that later changes can keep that order.
    Ranking(QList<SearchItem> items, const std::vector<int64_t> &places,
        const QLocale &locale = QLocale());

    [[nodiscard]] QList<SearchItem> results(const QString &query, int limit, int total) const;
    // The results of several rankings taken as one: what a ranking of all their entries
    // gives, with the entries of earlier rankings first where all keys tie. Titles compare
    // as the first ranking's locale orders them.
    [[nodiscard]] static QList<SearchItem> results(
        const QList<const Ranking *> &rankings, const QString &query, int limit, int total);

    // The same ranking with arrays and texts of its own made on this thread.
    [[nodiscard]] Ranking copied(BackgroundRead::Copies &copies) const;
    // copied() in steps: the copy without entries, then up to `count` more entries (with their
    // dates, places and folded texts) into it per call to copyEntries(), which answers whether
    // all are in. `into` changes through these alone until then.
    [[nodiscard]] Ranking copiedWithoutEntries() const;
    bool copyEntries(Ranking &into, BackgroundRead::Copies &copies, qsizetype count) const;

    // The entries in the tie order: date (newest first, undated last), title, place.
    [[nodiscard]] const QList<SearchItem> &items() const { return d->items; }
    [[nodiscard]] qsizetype size() const { return d->items.size(); }
    // About the heap the ranking takes: its arrays, its text and the entries' texts, those
    // shared among entries once.
    [[nodiscard]] qsizetype bytes() const;
    // The folded text the entry at `at` is found by: its title, subtitle and keywords.
    [[nodiscard]] QString foldedText(qsizetype at) const;

    // Adds the entry at its place in the tie order.
    void insert(SearchItem item, int64_t place);
    // Whether `item` is in at `place` as it is, its keywords included.
    [[nodiscard]] bool holds(const SearchItem &item, int64_t place) const;
    // Takes out the entry with the same id that `item` holds at `place`; false when there
    // is none.
    bool remove(const SearchItem &item, int64_t place);

    struct Placed
    {
        SearchItem item;
        int64_t place;
    };
    // Takes out `removed` (those that are in) and adds `added`: one at a time when they are
    // few, else in one pass over all entries.
    void update(const QList<Placed> &removed, QList<Placed> added);

private:
    struct Data : QSharedData
    {
        QCollator collator; // titles of equal dates
        QList<SearchItem> items; // in the tie order
        std::vector<int64_t> dates;
        std::vector<int64_t> places;
        // In that order: the folded texts in UTF-8 (half the bytes of UTF-16 for most
        // texts), each closed by a line break, which no word holds, so that a word is looked
        // for in one pass; where each starts (and the text's length); the length of its
        // folded title, which the text starts with. All in bytes.
        QByteArray text;
        std::vector<qsizetype> starts;
        std::vector<int32_t> titleLengths;
        // The last query's words and the entries holding them all: a query that only grows
        // (each earlier word within the word now in its place) looks in those alone. Never
        // copied with the data, and emptied by every change of the entries.
        struct Narrowing
        {
            QMutex mutex;
            QStringList words;
            std::vector<int32_t> matching;

            Narrowing() = default;
            Narrowing(const Narrowing &) { }
            Narrowing &operator=(const Narrowing &) = delete;
            void clear();
        };
        mutable Narrowing narrowing;
    };

    void build(QList<SearchItem> items, std::vector<int64_t> places);
    // Hands the entries holding every word to `take` in rank order, with their scores, until
    // it answers false.
    void ranked(const QStringList &queryWords,
        const std::function<bool(const SearchItem &, int64_t)> &take) const;
    [[nodiscard]] QByteArrayView foldedBytes(qsizetype at) const;
    // The position of the entry `item` holds at `place`, or -1.
    [[nodiscard]] qsizetype find(const SearchItem &item, int64_t place) const;
    // The first position whose entry comes after (date, title, place), or at it with `atOrAfter`.
    [[nodiscard]] qsizetype position(
        int64_t date, const QString &title, int64_t place, bool atOrAfter) const;

    QSharedDataPointer<Data> d;
};

} // namespace QuickSearch
