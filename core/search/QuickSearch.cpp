#include "core/search/QuickSearch.h"

#include "core/store/BackgroundRead.h"
#include "core/store/ValueCoding.h"
#include "core/values/CollationKeys.h"
#include "core/values/LocalizedSort.h"

#include <QCollator>
#include <QHash>
#include <QSet>
#include <QStringEncoder>
#include <QByteArrayMatcher>
#include <QByteArrayView>
#include <QThread>

#include <unicode/uchar.h>
#include <unicode/unorm2.h>
#include <unicode/utf16.h>

#include <algorithm>
#include <array>
#include <limits>
#include <thread>
#include <utility>
#include <vector>

namespace {

bool isWidthForm(UChar32 c)
{
    const int type = u_getIntPropertyValue(c, UCHAR_DECOMPOSITION_TYPE);
    return type == U_DT_WIDE || type == U_DT_NARROW;
}

// Full- and half-width forms as their ordinary characters. Only those: the rest of the
// compatibility mappings would turn "²" into "2" and "ﬁ" into "fi".
QString widthMapped(const QString &text)
{
    const auto *units = reinterpret_cast<const UChar *>(text.utf16());
    const int32_t length = int32_t(text.size());
    int32_t first = length;
    for (int32_t i = 0; i < length;) {
        const int32_t start = i;
        UChar32 c;
        U16_NEXT(units, i, length, c);
        if (c >= 0x80 && isWidthForm(c)) {
            first = start;
            break;
        }
    }
    if (first == length)
        return text;
    UErrorCode status = U_ZERO_ERROR;
    const UNormalizer2 *nfkd = unorm2_getNFKDInstance(&status);
    if (U_FAILURE(status))
        return text;
    QString mapped = text.left(first);
    mapped.reserve(text.size());
    for (int32_t i = first; i < length;) {
        const int32_t start = i;
        UChar32 c;
        U16_NEXT(units, i, length, c);
        if (c >= 0x80 && isWidthForm(c)) {
            // One level only: the ordinary form, which the canonical folding takes from there.
            std::array<UChar, 8> buffer {};
            UErrorCode rawStatus = U_ZERO_ERROR;
            const int32_t size = unorm2_getRawDecomposition(
                nfkd, c, buffer.data(), int32_t(buffer.size()), &rawStatus);
            if (U_SUCCESS(rawStatus) && size > 0) {
                mapped.append(QStringView(reinterpret_cast<const char16_t *>(buffer.data()), size));
                continue;
            }
        }
        mapped.append(QStringView(text).mid(start, i - start));
    }
    return mapped;
}

// Every point value is a multiple of this step, so that scores gather into dense buckets.
constexpr int64_t kPointStep = 50;
constexpr int64_t kTitlePoints = 1000;
constexpr int64_t kPrefixPoints = 400;
constexpr int64_t kWordStartPoints = 250;
constexpr int64_t kInTitlePoints = 150;
constexpr int64_t kElsewherePoints = 50;
static_assert(kTitlePoints % kPointStep == 0 && kPrefixPoints % kPointStep == 0
    && kWordStartPoints % kPointStep == 0 && kInTitlePoints % kPointStep == 0
    && kElsewherePoints % kPointStep == 0);

bool startsWord(QChar before)
{
    return before == u' ' || before == u'-';
}

bool startsWord(char before)
{
    return before == ' ' || before == '-';
}

// Over folded texts as UTF-16 or UTF-8 alike: a UTF-8 word matches only whole characters,
// and a space or hyphen is one byte that no other character's bytes hold.
template<typename View>
int64_t pointsInTitle(View foldedTitle, View word)
{
    if (foldedTitle == word)
        return kTitlePoints;
    if (foldedTitle.startsWith(word))
        return kPrefixPoints;
    qsizetype at = foldedTitle.indexOf(word);
    if (at < 0)
        return kElsewherePoints;
    // Every occurrence, overlapping ones too: any one after a space or hyphen starts a word.
    for (; at >= 0; at = foldedTitle.indexOf(word, at + 1)) {
        if (at > 0 && startsWord(foldedTitle[at - 1]))
            return kWordStartPoints;
    }
    return kInTitlePoints;
}

// Dated entries first, the newest first; an absent date sorts as the most distant past.
int64_t dateKey(const SearchItem &item)
{
    return item.dateKey();
}

// The locale's standard order with letter case deciding only between titles that are
// otherwise the same, so that the order never depends on the input where titles differ.
QCollator titleCollator(const QLocale &locale)
{
    QCollator collator = LocalizedSort::standardCollator(locale);
    collator.setCaseSensitivity(Qt::CaseSensitive);
    return collator;
}

// The one pass over ranked entries: caps per kind and in all, then the groups.
class CappedWalk
{
public:
    CappedWalk(bool hasWords, int limit, int total)
        : m_hasWords(hasWords)
        , m_limit(limit)
        , m_total(total)
        , m_openKinds(int(allSearchKinds.size()) - (hasWords ? 0 : 1))
    { }

    [[nodiscard]] bool done() const { return m_limit <= 0 || m_total <= 0 || m_openKinds == 0; }
    [[nodiscard]] qsizetype taken() const { return m_items.size(); }

    // False once nothing more can be taken.
    bool offer(const SearchItem &item)
    {
        const int kind = rawValue(item.kind());
        if ((!m_hasWords && item.kind() == SearchKind::action) || kind < 0
            || kind >= int(m_taken.size()) || m_taken[kind] >= m_limit)
            return true;
        m_items.append(&item);
        if (++m_taken[kind] == m_limit)
            --m_openKinds;
        if (m_items.size() == m_total)
            m_openKinds = 0;
        return !done();
    }

    [[nodiscard]] QList<SearchItem> grouped() const
    {
        QList<SearchKind> order;
        if (m_hasWords) {
            for (const SearchItem *item : m_items) {
                if (!order.contains(item->kind()))
                    order.append(item->kind());
            }
        } else {
            order = QList<SearchKind>(allSearchKinds.begin(), allSearchKinds.end());
        }
        QList<SearchItem> result;
        result.reserve(m_items.size());
        for (SearchKind kind : order) {
            for (const SearchItem *item : m_items) {
                if (item->kind() == kind)
                    result.append(item->withoutKeywords());
            }
        }
        return result;
    }

private:
    const bool m_hasWords;
    const int m_limit;
    const int m_total;
    int m_openKinds; // kinds that may still take entries
    std::array<int, allSearchKinds.size()> m_taken {};
    QList<const SearchItem *> m_items; // taken, in ranked order
};

// The store's folding, run by run: ASCII letters only change case, and nothing in ASCII
// combines with the characters around it, so each run of other characters folds alone. Texts
// that are ASCII but for a separator or a currency sign skip most of the Unicode work.
QString foldedByRuns(const QString &text)
{
    const qsizetype length = text.size();
    QString folded;
    folded.reserve(length);
    for (qsizetype i = 0; i < length;) {
        const char16_t c = text[i].unicode();
        if (c < 0x80) {
            folded.append(QChar(c >= u'A' && c <= u'Z' ? char16_t(c + (u'a' - u'A')) : c));
            ++i;
            continue;
        }
        qsizetype end = i + 1;
        while (end < length && text[end].unicode() >= 0x80)
            ++end;
        if (end == i + 1) {
            // Mostly a separator, a currency sign or an accented letter: each folds once
            // per thread.
            thread_local QHash<char16_t, QString> characters;
            auto found = characters.constFind(c);
            if (found == characters.constEnd())
                found = characters.insert(c, ValueCoding::fold(QString(QChar(c))));
            folded.append(*found);
        } else {
            folded.append(ValueCoding::fold(text.mid(i, end - i)));
        }
        i = end;
    }
    return folded;
}

} // namespace

namespace QuickSearch {

QString fold(const QString &text)
{
    QString folded = foldedByRuns(widthMapped(text));
    if (folded.contains(u'ß'))
        folded.replace(u'ß', QStringLiteral("ss"));
    // The isolates around outside text in an entry's lines say only its direction: a word
    // right after one still starts a word.
    folded.removeIf([](QChar c) { return c.unicode() >= 0x2066 && c.unicode() <= 0x2069; });
    return folded;
}

namespace {

// The pieces of `text` between runs of white space.
QList<QStringView> spaceSeparated(QStringView text)
{
    QList<QStringView> pieces;
    qsizetype start = 0;
    for (qsizetype i = 0; i <= text.size(); ++i) {
        if (i == text.size() || text[i].isSpace()) {
            if (i > start)
                pieces.append(text.mid(start, i - start));
            start = i + 1;
        }
    }
    return pieces;
}

} // namespace

QStringList words(const QString &query)
{
    const QString folded = fold(query);
    QStringList result;
    for (const QStringView word : spaceSeparated(folded))
        result.append(word.toString());
    return result;
}

namespace {

// What a ranking keeps of an entry to look for words in: its folded text in UTF-8, and the
// length in bytes of the folded title that the text starts with.
struct RankedText
{
    QByteArray text;
    int32_t titleLength = 0;
};

// A word holds no white space, so it is found in the folded text only inside one of its
// space-separated pieces: after the title, a piece that the title or another piece holds
// (the client's name in the subtitle and again in the keywords, "100" in "€100.00") finds
// nothing more and is left out. Each entry's text is that much shorter.
RankedText rankedText(const SearchItem &item)
{
    const QString title = item.foldedTitle();
    // The folded text after its title: SearchItem::foldedText without folding the title again.
    const QString rest = fold(item.subtitle()) + u' ' + fold(item.keywords());
    const QList<QStringView> pieces = spaceSeparated(rest);
    // Longest first, each against the title and the pieces kept so far: a piece inside one
    // left out is inside the one that holds that.
    std::vector<qsizetype> order(size_t(pieces.size()));
    for (size_t i = 0; i < order.size(); ++i)
        order[i] = qsizetype(i);
    std::stable_sort(order.begin(), order.end(),
        [&pieces](qsizetype a, qsizetype b) { return pieces[a].size() > pieces[b].size(); });
    std::vector<bool> kept(order.size(), false);
    std::vector<qsizetype> keptSoFar;
    for (const qsizetype at : order) {
        const QStringView piece = pieces[at];
        const bool held = QStringView(title).contains(piece)
            || std::any_of(keptSoFar.begin(), keptSoFar.end(),
                [&](qsizetype other) { return pieces[other].contains(piece); });
        if (!held) {
            kept[size_t(at)] = true;
            keptSoFar.push_back(at);
        }
    }
    // Written into one block of the most UTF-8 can take, then cut to size.
    QByteArray text(3 * (title.size() + 1 + rest.size()), Qt::Uninitialized);
    QStringEncoder encoder(QStringConverter::Utf8, QStringConverter::Flag::Stateless);
    char *const begin = text.data();
    char *end = encoder.appendToBuffer(begin, title);
    const auto titleLength = int32_t(end - begin);
    for (qsizetype at = 0; at < pieces.size(); ++at) {
        if (kept[size_t(at)]) {
            *end++ = ' ';
            end = encoder.appendToBuffer(end, pieces[at]);
        }
    }
    text.truncate(end - begin);
    text.squeeze();
    return {text, titleLength};
}

const SearchItem &itemOf(const SearchItem &item)
{
    return item;
}

const SearchItem &itemOf(const Ranking::Placed &placed)
{
    return placed.item;
}

// The entries' texts in their order; a long list is folded by up to four threads.
template<typename Entries>
std::vector<RankedText> rankedTexts(const Entries &entries)
{
    constexpr qsizetype kEntriesPerThread = 5'000;
    const qsizetype count = entries.size();
    std::vector<RankedText> texts(static_cast<size_t>(count));
    const auto fill = [&entries, &texts](qsizetype begin, qsizetype end) {
        for (qsizetype i = begin; i < end; ++i)
            texts[size_t(i)] = rankedText(itemOf(entries[i]));
    };
    const qsizetype threads = std::clamp<qsizetype>(
        std::min<qsizetype>(count / kEntriesPerThread, QThread::idealThreadCount()), 1, 4);
    const qsizetype step = (count + threads - 1) / threads;
    std::vector<std::thread> workers;
    for (qsizetype t = 1; t < threads; ++t)
        workers.emplace_back(fill, t * step, std::min(count, (t + 1) * step));
    fill(0, std::min(count, step));
    for (std::thread &worker : workers)
        worker.join();
    return texts;
}

} // namespace

std::optional<int64_t> score(const SearchItem &item, const QStringList &words)
{
    int64_t sum = 0;
    for (const QString &word : words) {
        if (!item.foldedText().contains(word))
            return std::nullopt;
        sum += pointsInTitle(QStringView(item.foldedTitle()), QStringView(word));
    }
    return sum;
}

QList<SearchItem> results(const QList<SearchItem> &items, const QString &query, int limit,
    int total, const QLocale &locale)
{
    const QStringList queryWords = words(query);
    CappedWalk walk(!queryWords.isEmpty(), limit, total);
    if (walk.done())
        return {};
    struct Scored
    {
        int64_t score;
        int64_t date;
        qsizetype index;
    };
    std::vector<Scored> ranked;
    ranked.reserve(size_t(items.size()));
    for (qsizetype i = 0; i < items.size(); ++i) {
        if (const std::optional<int64_t> points = score(items[i], queryWords))
            ranked.push_back({*points, dateKey(items[i]), i});
    }
    const QCollator collator = titleCollator(locale);
    std::stable_sort(ranked.begin(), ranked.end(), [&](const Scored &a, const Scored &b) {
        if (a.score != b.score)
            return a.score > b.score;
        if (a.date != b.date)
            return a.date > b.date;
        return collator.compare(items[a.index].title(), items[b.index].title()) < 0;
    });
    for (const Scored &entry : ranked) {
        if (!walk.offer(items[entry.index]))
            break;
    }
    return walk.grouped();
}

Ranking::Ranking(QList<SearchItem> items, const QLocale &locale)
    : d(new Data)
{
    d->collator = titleCollator(locale);
    std::vector<int64_t> places(size_t(items.size()));
    for (size_t i = 0; i < places.size(); ++i)
        places[i] = int64_t(i);
    build(std::move(items), std::move(places));
}

Ranking::Ranking(
    QList<SearchItem> items, const std::vector<int64_t> &places, const QLocale &locale)
    : d(new Data)
{
    Q_ASSERT(places.size() == size_t(items.size()));
    d->collator = titleCollator(locale);
    build(std::move(items), places);
}

void Ranking::build(QList<SearchItem> items, std::vector<int64_t> places)
{
    const QList<SearchItem> &given = items; // read without copying a list shared with the caller
    struct TieKey
    {
        int64_t date;
        int64_t place;
        qsizetype index;
        QByteArray title; // made only where dates tie
    };
    std::vector<TieKey> order;
    order.reserve(size_t(items.size()));
    for (qsizetype i = 0; i < items.size(); ++i)
        order.push_back({dateKey(given[i]), places[size_t(i)], i, {}});
    std::sort(order.begin(), order.end(), [](const TieKey &a, const TieKey &b) {
        return a.date != b.date ? a.date > b.date : a.place < b.place;
    });
    // Most entries have a date of their own; only runs of equal dates need their titles
    // compared, and a stable sort keeps the places' order among equal titles.
    const CollationKeys keys(d->collator);
    for (auto run = order.begin(); run != order.end();) {
        const auto end = std::find_if(
            run, order.end(), [run](const TieKey &key) { return key.date != run->date; });
        if (end - run > 1) {
            for (auto key = run; key != end; ++key)
                key->title = keys.key(given[key->index].title());
            std::stable_sort(run, end, [](const TieKey &a, const TieKey &b) {
                return CollationKeys::compare(a.title, b.title) < 0;
            });
        }
        run = end;
    }
    const std::vector<RankedText> folded = rankedTexts(given);
    Data &data = *d;
    data.items.reserve(items.size());
    data.dates.reserve(order.size());
    data.places.reserve(order.size());
    data.titleLengths.reserve(order.size());
    data.starts.reserve(order.size() + 1);
    qsizetype length = 0;
    for (const RankedText &entry : folded)
        length += entry.text.size() + 1;
    data.text.reserve(length);
    // A list given to the ranking alone gives up its entries instead of sharing them.
    SearchItem *own = items.isDetached() ? items.data() : nullptr;
    for (const TieKey &key : order) {
        const SearchItem &item = given[key.index];
        const RankedText &entry = folded[size_t(key.index)];
        data.dates.push_back(key.date);
        data.places.push_back(key.place);
        data.titleLengths.push_back(entry.titleLength);
        data.starts.push_back(data.text.size());
        data.text.append(entry.text).append('\n');
        if (own)
            data.items.append(std::move(own[key.index]).withoutKeywords());
        else
            data.items.append(item.withoutKeywords());
    }
    data.starts.push_back(data.text.size());
}

qsizetype Ranking::position(
    int64_t date, const QString &title, int64_t place, bool atOrAfter) const
{
    const Data &data = *d;
    // The run of equal dates, then a binary search on title and place inside it.
    const auto first = std::lower_bound(
        data.dates.begin(), data.dates.end(), date, [](int64_t a, int64_t b) { return a > b; });
    const auto last = std::upper_bound(
        first, data.dates.end(), date, [](int64_t a, int64_t b) { return a > b; });
    qsizetype low = first - data.dates.begin();
    qsizetype high = last - data.dates.begin();
    while (low < high) {
        const qsizetype middle = low + (high - low) / 2;
        int order = data.collator.compare(data.items[middle].title(), title);
        if (order == 0)
            order = data.places[size_t(middle)] < place ? -1
                : data.places[size_t(middle)] > place   ? 1
                                                        : 0;
        if (order < 0 || (order == 0 && !atOrAfter))
            low = middle + 1;
        else
            high = middle;
    }
    return low;
}

void Ranking::Data::Narrowing::clear()
{
    QMutexLocker lock(&mutex);
    words.clear();
    matching.clear();
}

void Ranking::insert(SearchItem item, int64_t place)
{
    const int64_t date = dateKey(item);
    const qsizetype at = position(date, item.title(), place, false);
    Data &data = *d; // detaches from copies handed out
    data.narrowing.clear();
    const RankedText folded = rankedText(item);
    const QByteArray entryText = folded.text + '\n';
    const qsizetype textAt = data.starts[size_t(at)];
    data.text.insert(textAt, entryText);
    data.starts.insert(data.starts.begin() + at, textAt);
    for (size_t i = size_t(at) + 1; i < data.starts.size(); ++i)
        data.starts[i] += entryText.size();
    data.dates.insert(data.dates.begin() + at, date);
    data.places.insert(data.places.begin() + at, place);
    data.titleLengths.insert(data.titleLengths.begin() + at, folded.titleLength);
    data.items.insert(at, std::move(item).withoutKeywords());
}

qsizetype Ranking::find(const SearchItem &item, int64_t place) const
{
    // Within the run of the entry's date, by its place and key: the caller needn't know the
    // title it was ranked by.
    const Data &data = *d;
    const int64_t date = dateKey(item);
    const auto first = std::lower_bound(
        data.dates.begin(), data.dates.end(), date, [](int64_t a, int64_t b) { return a > b; });
    const auto last = std::upper_bound(
        first, data.dates.end(), date, [](int64_t a, int64_t b) { return a > b; });
    const SearchItem::Key key = item.key();
    for (auto at = size_t(first - data.dates.begin()); at < size_t(last - data.dates.begin()); ++at) {
        if (data.places[at] == place && data.items[qsizetype(at)].key() == key)
            return qsizetype(at);
    }
    return -1;
}

Ranking Ranking::copied(BackgroundRead::Copies &copies) const
{
    Ranking copy = copiedWithoutEntries();
    copyEntries(copy, copies, d->items.size());
    return copy;
}

Ranking Ranking::copiedWithoutEntries() const
{
    Ranking copy;
    Data &data = *copy.d;
    const Data &from = *d;
    data.collator = from.collator;
    // The arrays and folded texts follow their entries in copyEntries(): copied at once, a
    // large library's held the thread for a tenth of a second and more.
    data.items.reserve(from.items.size());
    data.dates.reserve(from.dates.size());
    data.places.reserve(from.places.size());
    data.text.reserve(from.text.size());
    // An empty ranking's text has its end already.
    data.starts.clear();
    data.starts.reserve(from.starts.size());
    data.titleLengths.reserve(from.titleLengths.size());
    return copy;
}

bool Ranking::copyEntries(Ranking &into, BackgroundRead::Copies &copies, qsizetype count) const
{
    const QList<SearchItem> &items = d->items;
    Data &data = *into.d;
    QList<SearchItem> &copied = data.items;
    const qsizetype begin = copied.size();
    const qsizetype end = std::min(items.size(), begin + std::max<qsizetype>(count, 0));
    for (qsizetype i = begin; i < end; ++i)
        copied.append(items.at(i).copied(copies));
    const std::vector<qsizetype> &starts = d->starts;
    const auto appendSlice = [begin, end](auto &to, const auto &from) {
        to.insert(to.end(), from.begin() + begin, from.begin() + end);
    };
    appendSlice(data.dates, d->dates);
    appendSlice(data.places, d->places);
    appendSlice(data.titleLengths, d->titleLengths);
    appendSlice(data.starts, starts);
    if (end > begin)
        data.text.append(QByteArrayView(d->text).sliced(
            starts[size_t(begin)], starts[size_t(end)] - starts[size_t(begin)]));
    const bool whole = copied.size() == items.size();
    // The text's end, after the last entry's start.
    if (whole && data.starts.size() < starts.size())
        data.starts.push_back(starts.back());
    return whole;
}

qsizetype Ranking::bytes() const
{
    // A text's block: its header, its bytes and the closing null, in 16-byte steps.
    const auto block = [](const QByteArray &text) -> qsizetype {
        return text.capacity() == 0 ? 0 : (16 + text.capacity() + 1 + 15) / 16 * 16;
    };
    const Data &data = *d;
    qsizetype bytes = data.items.capacity() * qsizetype(sizeof(SearchItem)) + block(data.text)
        + qsizetype(data.dates.capacity() * sizeof(int64_t) + data.places.capacity() * sizeof(int64_t)
            + data.starts.capacity() * sizeof(qsizetype) + data.titleLengths.capacity() * sizeof(int32_t));
    for (const SearchItem &item : data.items)
        bytes += item.heapBytes();
    return bytes;
}

QByteArrayView Ranking::foldedBytes(qsizetype at) const
{
    const qsizetype start = d->starts[size_t(at)];
    return QByteArrayView(d->text).sliced(start, d->starts[size_t(at) + 1] - start - 1);
}

QString Ranking::foldedText(qsizetype at) const
{
    return QString::fromUtf8(foldedBytes(at));
}

bool Ranking::holds(const SearchItem &item, int64_t place) const
{
    const qsizetype at = find(item, place);
    return at >= 0 && d->items[at] == item.withoutKeywords()
        && foldedBytes(at) == QByteArrayView(rankedText(item).text);
}

bool Ranking::remove(const SearchItem &item, int64_t place)
{
    const qsizetype at = find(item, place);
    if (at < 0)
        return false;
    Data &data = *d;
    data.narrowing.clear();
    const qsizetype textAt = data.starts[size_t(at)];
    const qsizetype length = data.starts[size_t(at) + 1] - textAt;
    data.text.remove(textAt, length);
    data.starts.erase(data.starts.begin() + at);
    for (size_t i = size_t(at); i < data.starts.size(); ++i)
        data.starts[i] -= length;
    data.dates.erase(data.dates.begin() + at);
    data.places.erase(data.places.begin() + at);
    data.titleLengths.erase(data.titleLengths.begin() + at);
    data.items.remove(at);
    return true;
}

void Ranking::update(const QList<Placed> &removed, QList<Placed> added)
{
    // Each single change moves everything after it, so many changes go in one pass.
    constexpr qsizetype kOneByOne = 8;
    if (removed.size() + added.size() <= kOneByOne) {
        for (const Placed &entry : removed)
            remove(entry.item, entry.place);
        for (Placed &entry : added)
            insert(std::move(entry.item), entry.place);
        return;
    }
    std::vector<bool> leaving(size_t(size()), false);
    for (const Placed &entry : removed) {
        if (const qsizetype at = find(entry.item, entry.place); at >= 0)
            leaving[size_t(at)] = true;
    }
    const QCollator &collator = d->collator;
    // Whether (date, title, place) of `a` comes before that of `b`; the titles are read only
    // where the dates tie.
    const auto before = [&collator](int64_t aDate, const SearchItem &a, int64_t aPlace,
                            int64_t bDate, const SearchItem &b, int64_t bPlace) {
        if (aDate != bDate)
            return aDate > bDate;
        if (const int order = collator.compare(a.title(), b.title()); order != 0)
            return order < 0;
        return aPlace < bPlace;
    };
    std::sort(added.begin(), added.end(), [&](const Placed &a, const Placed &b) {
        return before(dateKey(a.item), a.item, a.place, dateKey(b.item), b.item, b.place);
    });
    const Data &old = *std::as_const(d);
    // Entries of data no copy shares are moved rather than copied.
    SearchItem *own = old.ref.loadRelaxed() == 1 ? d.data()->items.data() : nullptr;
    auto merged = new Data;
    merged->collator = old.collator;
    const qsizetype count = old.items.size() + added.size();
    merged->items.reserve(count);
    merged->dates.reserve(size_t(count));
    merged->places.reserve(size_t(count));
    merged->titleLengths.reserve(size_t(count));
    merged->starts.reserve(size_t(count) + 1);
    const std::vector<RankedText> addedFolded = rankedTexts(added);
    qsizetype length = old.text.size();
    for (const RankedText &entry : addedFolded)
        length += entry.text.size() + 1;
    merged->text.reserve(length);
    const auto append = [merged](SearchItem item, int64_t date, int64_t place,
                            QByteArrayView text, int32_t titleLength) {
        merged->titleLengths.push_back(titleLength);
        merged->items.append(std::move(item).withoutKeywords());
        merged->dates.push_back(date);
        merged->places.push_back(place);
        merged->starts.push_back(merged->text.size());
        merged->text.append(text);
    };
    qsizetype next = 0; // in added
    const auto addUpTo = [&](const SearchItem *item, int64_t date, int64_t place) {
        for (; next < added.size(); ++next) {
            const Placed &entry = added[next];
            const int64_t entryDate = dateKey(entry.item);
            if (item && !before(entryDate, entry.item, entry.place, date, *item, place))
                break;
            const RankedText &folded = addedFolded[size_t(next)];
            append(entry.item, entryDate, entry.place, folded.text, folded.titleLength);
            merged->text.append('\n');
        }
    };
    for (qsizetype i = 0; i < old.items.size(); ++i) {
        if (leaving[size_t(i)])
            continue;
        addUpTo(&old.items[i], old.dates[size_t(i)], old.places[size_t(i)]);
        append(own ? std::move(own[i]) : old.items[i], old.dates[size_t(i)], old.places[size_t(i)],
            QByteArrayView(old.text).sliced(
                old.starts[size_t(i)], old.starts[size_t(i) + 1] - old.starts[size_t(i)]),
            old.titleLengths[size_t(i)]);
    }
    addUpTo(nullptr, 0, 0);
    merged->starts.push_back(merged->text.size());
    d.reset(merged);
}

void Ranking::ranked(const QStringList &queryWords,
    const std::function<bool(const SearchItem &, int64_t)> &take) const
{
    const Data &data = *d;
    const size_t count = data.dates.size();
    // The arrays of a query, kept for the thread's next one: blocks this large come fresh
    // from the system page by page, and filling them cost more than the search itself. Sized
    // for the empty query too, so that the palette's opening readies them for the first
    // keystroke.
    struct Scratch
    {
        std::vector<int32_t> matchedWords;
        std::vector<int64_t> points;
        std::vector<int32_t> matching;
        std::vector<int32_t> ranked;
    };
    thread_local Scratch scratch;
    std::vector<int32_t> &matchedWords = scratch.matchedWords;
    std::vector<int64_t> &points = scratch.points;
    std::vector<int32_t> &matching = scratch.matching;
    matchedWords.assign(count, 0);
    points.assign(count, 0);
    matching.clear();
    matching.reserve(count);
    if (queryWords.isEmpty()) {
        for (const SearchItem &item : data.items) {
            if (!take(item, 0))
                break;
        }
        return;
    }
    // Entries that hold every word so far (`matchedWords` counts them), in the tie order, with
    // their points. A word is looked for in one pass over the whole text, or only in the
    // entries still matching once few are left.
    // A query that grew from the last one can only match entries the last one matched.
    bool narrowed = false;
    {
        QMutexLocker lock(&data.narrowing.mutex);
        const QStringList &last = data.narrowing.words;
        narrowed = !last.isEmpty() && last.size() <= queryWords.size();
        for (qsizetype w = 0; narrowed && w < last.size(); ++w)
            narrowed = queryWords[w].contains(last[w]);
        if (narrowed)
            matching.assign(data.narrowing.matching.begin(), data.narrowing.matching.end());
    }
    for (qsizetype w = 0; w < queryWords.size(); ++w) {
        const QByteArray word = queryWords[w].toUtf8();
        const QByteArrayMatcher matcher(word);
        // A first keystroke's single letter is in nearly every entry: the plain byte search
        // runs over the text in wide steps where the matcher's skip table would go one by one.
        const auto nextAt = [&](qsizetype from) {
            return word.size() == 1 ? QByteArrayView(data.text).indexOf(word.front(), from)
                                    : matcher.indexIn(data.text, from);
        };
        const auto found = [&](size_t entry) {
            matchedWords[entry] = int32_t(w + 1);
            points[entry] += pointsInTitle(
                QByteArrayView(data.text).sliced(data.starts[entry], data.titleLengths[entry]),
                QByteArrayView(word));
        };
        if (!narrowed && (w == 0 || matching.size() * 4 > count)) {
            size_t entry = 0;
            for (qsizetype at = nextAt(0); at >= 0; at = nextAt(data.starts[entry + 1])) {
                while (data.starts[entry + 1] <= at)
                    ++entry;
                if (matchedWords[entry] == w)
                    found(entry);
            }
            matching.clear();
            for (size_t entry = 0; entry < count; ++entry) {
                if (matchedWords[entry] == w + 1)
                    matching.push_back(int32_t(entry));
            }
        } else {
            const auto missing = [&](int32_t entry) {
                const auto start = data.starts[size_t(entry)];
                if (matcher.indexIn(
                        QByteArrayView(data.text).sliced(start, data.starts[size_t(entry) + 1] - start))
                    < 0)
                    return true;
                found(size_t(entry));
                return false;
            };
            matching.erase(
                std::remove_if(matching.begin(), matching.end(), missing), matching.end());
        }
    }
    {
        QMutexLocker lock(&data.narrowing.mutex);
        data.narrowing.words = queryWords;
        data.narrowing.matching = matching;
    }
    // Gathered by score with the tie order kept inside each bucket, so that walking the
    // buckets from the top gives the full ranking without sorting.
    int64_t highest = -1;
    for (int32_t entry : matching)
        highest = std::max(highest, points[size_t(entry)] / kPointStep);
    const auto bucketCount = size_t(highest + 1);
    std::vector<int32_t> counts(bucketCount, 0);
    for (int32_t entry : matching)
        ++counts[size_t(points[size_t(entry)] / kPointStep)];
    std::vector<int32_t> next(bucketCount, 0); // where a bucket's next entry goes
    int32_t placed = 0;
    for (size_t bucket = bucketCount; bucket-- > 0;) {
        next[bucket] = placed;
        placed += counts[bucket];
    }
    std::vector<int32_t> &ranked = scratch.ranked; // positions in the tie order
    ranked.assign(matching.size(), 0);
    for (int32_t entry : matching)
        ranked[size_t(next[size_t(points[size_t(entry)] / kPointStep)]++)] = entry;
    for (int32_t position : ranked) {
        if (!take(data.items[position], points[size_t(position)]))
            break;
    }
}

QList<SearchItem> Ranking::results(const QString &query, int limit, int total) const
{
    const QStringList queryWords = words(query);
    CappedWalk walk(!queryWords.isEmpty(), limit, total);
    if (walk.done())
        return {};
    ranked(queryWords, [&walk](const SearchItem &item, int64_t) { return walk.offer(item); });
    return walk.grouped();
}

QList<SearchItem> Ranking::results(const QList<const Ranking *> &rankings, const QString &query,
    int limit, int total)
{
    const QStringList queryWords = words(query);
    CappedWalk walk(!queryWords.isEmpty(), limit, total);
    if (walk.done() || rankings.isEmpty())
        return {};
    // What each ranking could give at most, caps counted within it alone, then one ranking
    // of those by the same keys, earlier rankings first where everything ties. That ranking
    // keeps each one's own order, so an entry its own caps turned away can't be taken either:
    // only the taken ones are kept (a one-letter query matches nearly every entry).
    struct Hit
    {
        const SearchItem *item;
        int64_t score;
        int64_t date;
    };
    std::vector<Hit> hits;
    for (const Ranking *ranking : rankings) {
        CappedWalk own(!queryWords.isEmpty(), limit, total);
        ranking->ranked(queryWords, [&](const SearchItem &item, int64_t score) {
            const qsizetype before = own.taken();
            const bool more = own.offer(item);
            if (own.taken() != before)
                hits.push_back({&item, score, dateKey(item)});
            return more;
        });
    }
    const QCollator &collator = rankings.first()->d->collator;
    std::stable_sort(hits.begin(), hits.end(), [&collator](const Hit &a, const Hit &b) {
        if (a.score != b.score)
            return a.score > b.score;
        if (a.date != b.date)
            return a.date > b.date;
        return collator.compare(a.item->title(), b.item->title()) < 0;
    });
    for (const Hit &hit : hits) {
        if (!walk.offer(*hit.item))
            break;
    }
    return walk.grouped();
}

} // namespace QuickSearch
