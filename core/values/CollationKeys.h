#pragma once

#include <QByteArray>
#include <QByteArrayView>
#include <QStringView>

class QCollator;
struct UCollator;

// Byte keys in a collator's order, for sorting long lists: each text's key is made once,
// and then keys compare as unsigned bytes (memcmp, a shorter prefix first) in the order
// QCollatorSortKey::compare gives, without its allocation per key or its indirections.
class CollationKeys
{
public:
    // The collator's locale, case sensitivity, numeric mode and punctuation handling.
    explicit CollationKeys(const QCollator &collator);
    ~CollationKeys();
    CollationKeys(const CollationKeys &) = delete;
    CollationKeys &operator=(const CollationKeys &) = delete;

    [[nodiscard]] QByteArray key(QStringView text) const;

    // Negative, zero or positive as `a` sorts before, with or after `b`.
    [[nodiscard]] static int compare(QByteArrayView a, QByteArrayView b);

private:
    // Null in the C locale (keys are the UTF-8 text) or when ICU lacks the locale.
    UCollator *m_collator = nullptr;
};
