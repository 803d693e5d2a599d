#pragma once

#include "core/search/SearchItem.h"

#include <QAbstractListModel>
#include <QList>
#include <QPointer>

class QuickOpen;

// The palette's list: Quick Open's results with a header row before each new kind. Headers
// can't be selected; each result row knows its place in the results. Reset whenever the
// results may differ (a new query, a new opening).
class QuickOpenResultsModel final : public QAbstractListModel
{
    Q_OBJECT

public:
    enum Role {
        SubtitleRole = Qt::UserRole + 1,
        SystemImageRole, // the entry's symbol name
        IsHeaderRole,
        IsFirstHeaderRole,
        ResultIndexRole, // the place in QuickOpen::results(), -1 for a header
    };

    explicit QuickOpenResultsModel(QuickOpen *quickOpen, QObject *parent = nullptr);

    [[nodiscard]] int rowCount(const QModelIndex &parent = {}) const override;
    [[nodiscard]] QVariant data(const QModelIndex &index, int role) const override;
    [[nodiscard]] Qt::ItemFlags flags(const QModelIndex &index) const override;

    // The list row of a result, or -1 outside the results.
    [[nodiscard]] int rowOfResult(int resultIndex) const;
    [[nodiscard]] int resultCount() const { return int(m_results.size()); }

private:
    struct Row
    {
        int result; // -1: the header of `kind`
        SearchKind kind;
        bool firstHeader = false;
    };

    void reload();

    const QPointer<QuickOpen> m_quickOpen;
    QList<SearchItem> m_results;
    QList<Row> m_rows;
    QList<int> m_rowOfResult;
};
