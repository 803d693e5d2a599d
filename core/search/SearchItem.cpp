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
    , m_foldedTitle(QuickSearch::fold(m_title))
{
    const QString subtitleFolded = QuickSearch::fold(m_subtitle);
    const QString keywordsFolded = QuickSearch::fold(m_keywords);
    m_foldedText.reserve(m_foldedTitle.size() + subtitleFolded.size() + keywordsFolded.size() + 2);
    m_foldedText.append(m_foldedTitle)
        .append(u' ')
        .append(subtitleFolded)
        .append(u' ')
        .append(keywordsFolded);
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
    return qHashMulti(seed, item.foldedTitle(), item.foldedText());
}
