#pragma once

#include "core/search/SearchKind.h"

#include <QDateTime>
#include <QString>
#include <QUuid>

#include <optional>

// One quick-open entry. It never changes once made; its folded texts are made once here,
// so that a ranking folds only the query.
class SearchItem final
{
public:
    // `id` is unique within one index: a source prefix and the record's identifier, or
    // "action-" and the command's title. `date` orders entries of equal score; `recordID`
    // is the record the entry opens (absent for actions).
    SearchItem(QString id, SearchKind kind, QString title, QString subtitle, QString systemImage,
        QString keywords, std::optional<QDateTime> date, std::optional<QUuid> recordID);

    [[nodiscard]] const QString &id() const { return m_id; }
    [[nodiscard]] SearchKind kind() const { return m_kind; }
    [[nodiscard]] const QString &title() const { return m_title; }
    [[nodiscard]] const QString &subtitle() const { return m_subtitle; }
    [[nodiscard]] const QString &systemImage() const { return m_systemImage; }
    [[nodiscard]] const QString &keywords() const { return m_keywords; }
    [[nodiscard]] const std::optional<QDateTime> &date() const { return m_date; }
    [[nodiscard]] const std::optional<QUuid> &recordID() const { return m_recordID; }
    // QuickSearch::fold of the title.
    [[nodiscard]] const QString &foldedTitle() const { return m_foldedTitle; }
    // The folded title, subtitle and keywords joined by single spaces.
    [[nodiscard]] const QString &foldedText() const { return m_foldedText; }

    friend bool operator==(const SearchItem &a, const SearchItem &b) = default;

private:
    QString m_id;
    SearchKind m_kind;
    QString m_title;
    QString m_subtitle;
    QString m_systemImage;
    QString m_keywords;
    std::optional<QDateTime> m_date;
    std::optional<QUuid> m_recordID;
    QString m_foldedTitle;
    QString m_foldedText;
};

// Entries move in memory as a whole: rankings shift them when others join or leave.
Q_DECLARE_TYPEINFO(SearchItem, Q_RELOCATABLE_TYPE);

// All ten fields in their order; an optional one as a presence flag, then its value.
[[nodiscard]] size_t qHash(const SearchItem &item, size_t seed = 0) noexcept;
