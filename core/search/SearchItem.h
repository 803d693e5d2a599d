#pragma once

#include "core/search/SearchKind.h"

#include <QDateTime>
#include <QString>
#include <QUuid>

#include <optional>

namespace BackgroundRead {
class Copies;
}

// One quick-open entry. It never changes once made. Its folded texts are made when asked:
// a Ranking folds each entry once into a text of its own, and an index of many entries keeps
// no second copy in each entry.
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
    [[nodiscard]] const QString &keptID() const { return m_id; }
    [[nodiscard]] SearchKind kind() const { return m_kind; }
    [[nodiscard]] const QString &title() const { return m_title; }
    [[nodiscard]] const QString &subtitle() const { return m_subtitle; }
    [[nodiscard]] const QString &systemImage() const { return m_systemImage; }
    [[nodiscard]] const QString &keywords() const { return m_keywords; }
    [[nodiscard]] const std::optional<QDateTime> &date() const { return m_date; }
    [[nodiscard]] const std::optional<QUuid> &recordID() const { return m_recordID; }
    // QuickSearch::fold of the title.
    [[nodiscard]] QString foldedTitle() const;
    // The folded title, subtitle and keywords joined by single spaces.
    [[nodiscard]] QString foldedText() const;

    // The same entry with no keywords: what a ranking keeps once the folded text holds them.
    [[nodiscard]] SearchItem withoutKeywords() const &;
    [[nodiscard]] SearchItem withoutKeywords() &&;

    // The same entry with texts of its own made on this thread.
    [[nodiscard]] SearchItem copied(BackgroundRead::Copies &copies) const;

    friend bool operator==(const SearchItem &a, const SearchItem &b) = default;

private:
    QString m_id; // empty when the id is the source's prefix and the record's identifier
    int8_t m_source = -1;
    SearchKind m_kind;
    QString m_title;
    QString m_subtitle;
    QString m_systemImage;
    QString m_keywords;
    std::optional<QDateTime> m_date;
    std::optional<QUuid> m_recordID;
};

// Entries move in memory as a whole: rankings shift them when others join or leave.
Q_DECLARE_TYPEINFO(SearchItem, Q_RELOCATABLE_TYPE);

// All eight given fields in their order; an optional one as a presence flag, then its value.
[[nodiscard]] size_t qHash(const SearchItem &item, size_t seed = 0) noexcept;
[[nodiscard]] size_t qHash(const SearchItem::Key &key, size_t seed = 0) noexcept;
