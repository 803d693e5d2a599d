#include "core/search/SearchItem.h"

#include "core/search/QuickSearch.h"

#include <QHashFunctions>

SearchItem::SearchItem(QString id, SearchKind kind, QString title, QString subtitle,
    QString systemImage, QString keywords, std::optional<QDateTime> date,
    std::optional<QUuid> recordID)
    : m_id(std::move(id))
    , m_kind(kind)
    , m_title(std::move(title))
    , m_subtitle(std::move(subtitle))
    , m_systemImage(std::move(systemImage))
    , m_keywords(std::move(keywords))
    , m_date(std::move(date))
    , m_recordID(std::move(recordID))
{
    // Texts made by appending keep room to grow, which an index of many entries would hold
    // on to; literals and texts shared with others stay as they are.
    for (QString *text : {&m_id, &m_title, &m_subtitle, &m_keywords}) {
        if (text->isDetached() && text->capacity() > text->size())
            text->squeeze();
    }
}

SearchItem SearchItem::withoutKeywords() const &
{
    return SearchItem(*this).withoutKeywords();
}

SearchItem SearchItem::withoutKeywords() &&
{
    m_keywords.clear();
    return std::move(*this);
}

QString SearchItem::foldedTitle() const
{
    return QuickSearch::fold(m_title);
}

QString SearchItem::foldedText() const
{
    const QString title = QuickSearch::fold(m_title);
    const QString subtitle = QuickSearch::fold(m_subtitle);
    const QString keywords = QuickSearch::fold(m_keywords);
    QString text;
    text.reserve(title.size() + subtitle.size() + keywords.size() + 2);
    return text.append(title).append(u' ').append(subtitle).append(u' ').append(keywords);
}

size_t qHash(const SearchItem &item, size_t seed) noexcept
{
    seed = qHashMulti(seed, item.id(), item.kind(), item.title(), item.subtitle(),
        item.systemImage(), item.keywords(), item.date().has_value());
    if (item.date())
        seed = qHashMulti(seed, *item.date());
    seed = qHashMulti(seed, item.recordID().has_value());
    if (item.recordID())
        seed = qHashMulti(seed, *item.recordID());
    return seed;
}
