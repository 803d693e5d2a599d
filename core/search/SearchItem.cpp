#include "core/search/SearchItem.h"

#include "core/store/BackgroundRead.h"

#include "core/search/QuickSearch.h"

#include <QHashFunctions>
#include <QMutex>
#include <QStringEncoder>

#include <array>
#include <cstring>
#include <limits>

namespace {

constexpr std::array<QLatin1StringView, 4> searchIdPrefixes {QLatin1StringView("doc-"),
    QLatin1StringView("client-"), QLatin1StringView("item-"), QLatin1StringView("project-")};

// System image names repeat across entries: each is kept once here, for good, and an entry
// keeps its number. A name is written before its number is handed out and never changes
// after, so that any thread reads the name of a number it was given.
class SystemImageNames
{
public:
    // 0 for an empty name, and for a new one once all numbers are taken.
    uint8_t number(const QString &name)
    {
        if (name.isEmpty())
            return 0;
        // Entries made one after another mostly show the same image: the thread's last
        // number is checked first, its name being fixed once handed out.
        thread_local uint8_t last = 0;
        if (last != 0 && m_names[last] == name)
            return last;
        QMutexLocker lock(&m_mutex);
        const int count = m_count.loadRelaxed();
        for (int number = 1; number < count; ++number) {
            if (m_names[size_t(number)] == name)
                return last = uint8_t(number);
        }
        if (count == int(m_names.size()))
            return 0;
        m_names[size_t(count)] = name;
        m_count.storeRelease(count + 1);
        return last = uint8_t(count);
    }

    [[nodiscard]] const QString &name(uint8_t number) const { return m_names[number]; }

private:
    QMutex m_mutex;
    std::array<QString, 256> m_names;
    QAtomicInt m_count = 1; // 0 stands for none
};

SystemImageNames &systemImageNames()
{
    static SystemImageNames names;
    return names;
}

uint8_t systemImageNumber(const QString &name)
{
    return systemImageNames().number(name);
}

const QString &systemImageName(uint8_t number)
{
    return systemImageNames().name(number);
}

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
        return {m_source, m_recordID, {}};
    return keyOf(keptID());
}

QString SearchItem::id() const
{
    return m_source >= 0 ? idOf(Source(m_source), m_recordID) : keptID();
}

SearchItem::SearchItem(QString id, SearchKind kind, QString title, QString subtitle,
    QString systemImage, QString keywords, std::optional<QDateTime> date,
    std::optional<QUuid> recordID)
    : m_kind(kind)
{
    if (recordID) {
        m_recordID = *recordID;
        m_hasRecordID = true;
        // An index holds one entry per record: an id that the record's identifier spells out
        // is kept as its source alone.
        const Key key = keyOf(id);
        if (key.source >= 0 && key.uuid == *recordID) {
            m_source = key.source;
            id = QString();
        }
    }
    if (date) {
        m_dateState = date->isValid() ? DateState::valid : DateState::invalid;
        m_date = date->isValid() ? date->toMSecsSinceEpoch() : 0;
    }
    // UTF-8 unless a text holds a lone surrogate, which it would turn into a replacement.
    m_utf16 = !title.isValidUtf16() || !subtitle.isValidUtf16();
    if (m_utf16) {
        m_titleBytes = int32_t(title.size() * 2);
        m_texts.reserve(m_titleBytes + subtitle.size() * 2);
        m_texts.append(reinterpret_cast<const char *>(title.constData()), title.size() * 2)
            .append(reinterpret_cast<const char *>(subtitle.constData()), subtitle.size() * 2);
    } else if (!title.isEmpty() || !subtitle.isEmpty()) {
        // Written into one block of the most UTF-8 can take, then cut to size in place.
        m_texts.resize(3 * (title.size() + subtitle.size()));
        QStringEncoder encoder(QStringConverter::Utf8, QStringConverter::Flag::Stateless);
        char *const begin = m_texts.data();
        char *end = encoder.appendToBuffer(begin, title);
        m_titleBytes = int32_t(end - begin);
        end = encoder.appendToBuffer(end, subtitle);
        m_texts.truncate(end - begin);
    }
    if (m_texts.capacity() > m_texts.size())
        m_texts.squeeze();
    m_image = systemImageNumber(systemImage);
    setRare(std::move(id), std::move(keywords), m_image == 0 ? std::move(systemImage) : QString());
}

void SearchItem::setRare(QString id, QString keywords, QString systemImage)
{
    if (id.isEmpty() && keywords.isEmpty() && systemImage.isEmpty()) {
        m_rare.reset();
        return;
    }
    auto *rare = new Rare;
    // Texts made by appending keep room to grow, which an index of many entries would hold
    // on to; literals and texts shared with others stay as they are.
    for (QString *text : {&id, &keywords}) {
        if (text->isDetached() && text->capacity() > text->size())
            text->squeeze();
    }
    rare->id = std::move(id);
    rare->keywords = std::move(keywords);
    rare->systemImage = std::move(systemImage);
    m_rare.reset(rare);
}

const QString &SearchItem::keptID() const
{
    static const QString none;
    return m_rare ? m_rare->id : none;
}

const QString &SearchItem::keywords() const
{
    static const QString none;
    return m_rare ? m_rare->keywords : none;
}

QString SearchItem::text(qsizetype from, qsizetype to) const
{
    if (!m_utf16)
        return QString::fromUtf8(m_texts.constData() + from, to - from);
    QString text((to - from) / 2, Qt::Uninitialized);
    std::memcpy(text.data(), m_texts.constData() + from, size_t(to - from));
    return text;
}

QString SearchItem::title() const
{
    return text(0, m_titleBytes);
}

QString SearchItem::subtitle() const
{
    return text(m_titleBytes, m_texts.size());
}

QString SearchItem::systemImage() const
{
    if (m_image != 0)
        return systemImageName(m_image);
    return m_rare ? m_rare->systemImage : QString();
}

std::optional<QDateTime> SearchItem::date() const
{
    switch (m_dateState) {
    case DateState::none:
        return std::nullopt;
    case DateState::invalid:
        return QDateTime();
    case DateState::valid:
        break;
    }
    return QDateTime::fromMSecsSinceEpoch(m_date, Qt::UTC);
}

int64_t SearchItem::dateKey() const
{
    return m_dateState == DateState::valid ? m_date : std::numeric_limits<int64_t>::min();
}

std::optional<QUuid> SearchItem::recordID() const
{
    return m_hasRecordID ? std::optional<QUuid>(m_recordID) : std::nullopt;
}

qsizetype SearchItem::heapBytes() const
{
    // A block: its header, its contents and the closing null, in 16-byte steps.
    const auto block = [](qsizetype bytes) -> qsizetype {
        return bytes == 0 ? 0 : (16 + bytes + 15) / 16 * 16;
    };
    qsizetype bytes = m_texts.isDetached() ? block(m_texts.capacity() + 1) : 0;
    if (m_rare) {
        bytes += block(qsizetype(sizeof(Rare)));
        for (const QString *text : {&m_rare->id, &m_rare->keywords, &m_rare->systemImage}) {
            if (text->isDetached())
                bytes += block(2 * (text->capacity() + 1));
        }
    }
    return bytes;
}

SearchItem SearchItem::withoutKeywords() const &
{
    return SearchItem(*this).withoutKeywords();
}

SearchItem SearchItem::withoutKeywords() &&
{
    if (m_rare && !m_rare->keywords.isEmpty())
        setRare(m_rare->id, {}, m_rare->systemImage);
    return std::move(*this);
}

SearchItem SearchItem::copied(BackgroundRead::Copies &copies) const
{
    SearchItem copy(*this);
    copy.m_texts = copies.bytes(m_texts);
    if (m_rare)
        copy.setRare(copies.text(m_rare->id), copies.text(m_rare->keywords),
            copies.text(m_rare->systemImage));
    return copy;
}

bool operator==(const SearchItem &a, const SearchItem &b)
{
    return a.m_texts == b.m_texts && a.m_titleBytes == b.m_titleBytes && a.m_utf16 == b.m_utf16
        && a.m_kind == b.m_kind && a.m_source == b.m_source && a.m_dateState == b.m_dateState
        && a.m_date == b.m_date && a.m_hasRecordID == b.m_hasRecordID
        && a.m_recordID == b.m_recordID && a.keptID() == b.keptID()
        && a.keywords() == b.keywords() && a.systemImage() == b.systemImage();
}

QString SearchItem::foldedTitle() const
{
    return QuickSearch::fold(title());
}

QString SearchItem::foldedText() const
{
    const QString title = QuickSearch::fold(this->title());
    const QString subtitle = QuickSearch::fold(this->subtitle());
    const QString keywords = QuickSearch::fold(this->keywords());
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
