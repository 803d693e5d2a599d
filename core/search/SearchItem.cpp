#include "core/search/SearchItem.h"

#include "core/store/BackgroundRead.h"

#include "core/search/QuickSearch.h"

#include <QHashFunctions>

#include <array>

namespace {

constexpr std::array<QLatin1StringView, 4> searchIdPrefixes {QLatin1StringView("doc-"),
    QLatin1StringView("client-"), QLatin1StringView("item-"), QLatin1StringView("project-")};

} // namespace

QString SearchItem::idOf(Source source, const QUuid &uuid)
{
    const QLatin1StringView prefix = searchIdPrefixes[size_t(source)];
    const QString text = uuid.toString(QUuid::WithoutBraces).toUpper();
    QString id;
    id.reserve(prefix.size() + text.size());
    return id.append(prefix).append(text);
}

SearchItem::Key SearchItem::keyOf(const QString &id)
{
    for (size_t source = 0; source < searchIdPrefixes.size(); ++source) {
        const QLatin1StringView prefix = searchIdPrefixes[source];
        if (!id.startsWith(prefix))
            continue;
        const QUuid uuid = QUuid::fromString(QStringView(id).mid(prefix.size()));
        if (!uuid.isNull() && idOf(Source(source), uuid) == id)
            return {int8_t(source), uuid, {}};
    }
    return {-1, {}, id};
}

SearchItem::Key SearchItem::key() const
{
    if (m_source >= 0)
        return {m_source, *m_recordID, {}};
    return keyOf(m_id);
}

QString SearchItem::id() const
{
    return m_source >= 0 ? idOf(Source(m_source), *m_recordID) : m_id;
}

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
    // An index holds one entry per record: an id that the record's identifier spells out is
    // kept as its source alone.
    if (m_recordID) {
        const Key key = keyOf(m_id);
        if (key.source >= 0 && key.uuid == *m_recordID) {
            m_source = key.source;
            m_id = QString();
        }
    }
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

SearchItem SearchItem::copied(BackgroundRead::Copies &copies) const
{
    SearchItem copy(*this);
    copy.m_id = copies.text(m_id);
    copy.m_title = copies.text(m_title);
    copy.m_subtitle = copies.text(m_subtitle);
    copy.m_systemImage = copies.text(m_systemImage);
    copy.m_keywords = copies.text(m_keywords);
    return copy;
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

size_t qHash(const SearchItem::Key &key, size_t seed) noexcept
{
    return qHashMulti(seed, key.source, key.uuid, key.id);
}
