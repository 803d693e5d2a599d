#pragma once

#include "core/search/SearchKind.h"

#include <QByteArray>
#include <QDateTime>
#include <QSharedData>
#include <QString>
#include <QUuid>

#include <cstdint>
#include <optional>

namespace BackgroundRead {
class Copies;
}

// One quick-open entry. It never changes once made. Its folded texts are made when asked:
// a Ranking folds each entry once into a text of its own, and an index of many entries keeps
// no second copy in each entry.
//
// An index holds tens of thousands of entries, so each is kept small: the title and subtitle
// in one block of UTF-8, the date as milliseconds, the system image as the number of a name
// kept once for all entries, and the rarer texts (an id of another form, keywords) in a block
// of their own that most entries in an index go without.
class SearchItem final
{
public:
    // `id` is unique within one index: a source prefix and the record's identifier, or
    // "action-" and the command's title. `date` orders entries of equal score; `recordID`
    // is the record the entry opens (absent for actions).
    SearchItem(QString id, SearchKind kind, QString title, QString subtitle, QString systemImage,
        QString keywords, std::optional<QDateTime> date, std::optional<QUuid> recordID);

    // Where an entry of a record comes from: its id is the source's prefix and the record's
    // identifier in capitals.
    enum class Source : int8_t { document, client, catalogItem, project };
    [[nodiscard]] static QString idOf(Source source, const QUuid &uuid);

    // What tells entries apart without their id's text: the source and the record's
    // identifier, or the id itself for an id of another form.
    struct Key
    {
        int8_t source = -1;
        QUuid uuid;
        QString id;
        friend bool operator==(const Key &a, const Key &b) = default;
    };
    [[nodiscard]] static Key keyOf(const QString &id);
    [[nodiscard]] Key key() const;

    [[nodiscard]] QString id() const;
    // The id's text where the entry keeps it whole (an id of another form), else empty.
    [[nodiscard]] const QString &keptID() const;
    [[nodiscard]] SearchKind kind() const { return m_kind; }
    [[nodiscard]] QString title() const;
    [[nodiscard]] QString subtitle() const;
    [[nodiscard]] QString systemImage() const;
    [[nodiscard]] const QString &keywords() const;
    // The date as given, in UTC.
    [[nodiscard]] std::optional<QDateTime> date() const;
    // The date's milliseconds since the epoch; the lowest value for an absent or invalid date.
    [[nodiscard]] int64_t dateKey() const;
    [[nodiscard]] std::optional<QUuid> recordID() const;
    // QuickSearch::fold of the title.
    [[nodiscard]] QString foldedTitle() const;
    // The folded title, subtitle and keywords joined by single spaces.
    [[nodiscard]] QString foldedText() const;
    // Where the title and subtitle lie: a copy made for another thread keeps them elsewhere.
    [[nodiscard]] const char *textsData() const { return m_texts.constData(); }
    // About the heap the entry holds besides itself.
    [[nodiscard]] qsizetype heapBytes() const;

    // The same entry with no keywords: what a ranking keeps once the folded text holds them.
    [[nodiscard]] SearchItem withoutKeywords() const &;
    [[nodiscard]] SearchItem withoutKeywords() &&;

    // The same entry with texts of its own made on this thread.
    [[nodiscard]] SearchItem copied(BackgroundRead::Copies &copies) const;

    friend bool operator==(const SearchItem &a, const SearchItem &b);

private:
    // The texts most entries in an index go without.
    struct Rare : QSharedData
    {
        QString id; // empty when the id is the source's prefix and the record's identifier
        QString keywords;
        QString systemImage; // when the kept names are full
    };
    enum class DateState : uint8_t { none, invalid, valid };

    [[nodiscard]] QString text(qsizetype from, qsizetype to) const;
    void setRare(QString id, QString keywords, QString systemImage);

    QByteArray m_texts; // the title then the subtitle: UTF-8, or UTF-16 where UTF-8 would lose
    QExplicitlySharedDataPointer<const Rare> m_rare; // none when all three are empty
    QUuid m_recordID;
    int64_t m_date = 0; // milliseconds since the epoch when valid
    int32_t m_titleBytes = 0;
    SearchKind m_kind;
    int8_t m_source = -1;
    uint8_t m_image = 0; // the kept name's number, 0 for none
    DateState m_dateState = DateState::none;
    bool m_hasRecordID = false;
    bool m_utf16 = false;
};

// Entries move in memory as a whole: rankings shift them when others join or leave.
Q_DECLARE_TYPEINFO(SearchItem, Q_RELOCATABLE_TYPE);

// All eight given fields in their order; an optional one as a presence flag, then its value.
[[nodiscard]] size_t qHash(const SearchItem &item, size_t seed = 0) noexcept;
[[nodiscard]] size_t qHash(const SearchItem::Key &key, size_t seed = 0) noexcept;
