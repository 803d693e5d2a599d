#pragma once

#include <QString>
#include <QStringList>
#include <QStringView>

// The search rule of the document, client and catalog lists.
namespace SearchText {

// A search split into words at whitespace and folded once, so that a list filters many
// records without folding the search again for each.
class Words
{
public:
    explicit Words(QStringView search);

    // A search without words matches everything.
    [[nodiscard]] bool isEmpty() const { return m_folded.isEmpty(); }
    // Whether every word occurs somewhere in `text`, ignoring case and diacritics.
    [[nodiscard]] bool allOccurIn(const QString &text) const;
    // The same for a text already folded with ValueCoding::fold, for lists that fold their
    // texts once and search them often.
    [[nodiscard]] bool allOccurInFolded(const QString &foldedText) const;

private:
    QStringList m_folded;
};

// Whether every whitespace-separated word of `search` occurs somewhere in `text`, ignoring
// case and diacritics (the same folding as the store's `contains`, independent of any
// locale). A search without words matches everything.
[[nodiscard]] bool matchesEveryWord(QStringView search, const QString &text);

} // namespace SearchText
