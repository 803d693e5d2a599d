/*
 * Turns texts into byte keys whose plain byte order matches a QCollator's order, so a sort needn't
 * collate each pair again. The constructor copies the collator's settings to an ICU collator,
 * key() makes the keys and compare() orders them. Compare only keys made under the same settings.
 */
#include "core/values/CollationKeys.h"

#include <QCollator>
#include <QVarLengthArray>

#include <unicode/ucol.h>

#include <cstring>

CollationKeys::CollationKeys(const QCollator &collator)
{
    const QLocale locale = collator.locale();
    if (locale.language() == QLocale::C)
        return;
    // Opened as QCollator opens its own, so that the keys sort alike.
    const QByteArray name = locale.bcp47Name().replace(u'-', u'_').toLatin1();
    UErrorCode status = U_ZERO_ERROR;
    m_collator = ucol_open(name.constData(), &status);
    // Warnings, such as a fallback to another locale's rules, don't count as failure.
    if (U_FAILURE(status)) {
        m_collator = nullptr;
        return;
    }
    // Each call gets a fresh status, since ICU functions do nothing when handed one that already
    // holds a failure.
    const auto set = [this](UColAttribute attribute, UColAttributeValue value) {
        UErrorCode ignored = U_ZERO_ERROR;
        ucol_setAttribute(m_collator, attribute, value, &ignored);
    };
    set(UCOL_NORMALIZATION_MODE, UCOL_ON);
    set(UCOL_STRENGTH,
        collator.caseSensitivity() == Qt::CaseSensitive ? UCOL_DEFAULT_STRENGTH : UCOL_SECONDARY);
    set(UCOL_NUMERIC_COLLATION, collator.numericMode() ? UCOL_ON : UCOL_OFF);
    set(UCOL_ALTERNATE_HANDLING, collator.ignorePunctuation() ? UCOL_SHIFTED : UCOL_NON_IGNORABLE);
}

CollationKeys::~CollationKeys()
{
    if (m_collator)
        ucol_close(m_collator);
}

QByteArray CollationKeys::key(QStringView text) const
{
    // Without a collator the UTF-8 bytes serve as key, which sorts by code point.
    if (!m_collator)
        return text.toUtf8();
    const auto *units = reinterpret_cast<const UChar *>(text.utf16());
    const auto length = int32_t(text.size());
    // Made on the stack first, so that the kept key is allocated once at its size.
    QVarLengthArray<uint8_t, 256> buffer(256);
    int32_t size = ucol_getSortKey(m_collator, units, length, buffer.data(), int32_t(buffer.size()));
    // ICU returns the size it needs even when the buffer is too small: 300 means growing to 300
    // and filling again.
    if (size > buffer.size()) {
        buffer.resize(size);
        size = ucol_getSortKey(m_collator, units, length, buffer.data(), int32_t(buffer.size()));
    }
    // ICU counts the closing zero byte, which comparisons by length need not.
    if (size > 0 && buffer[size - 1] == 0)
        --size;
    return QByteArray(reinterpret_cast<const char *>(buffer.constData()), size);
}

int CollationKeys::compare(QByteArrayView a, QByteArrayView b)
{
    const qsizetype common = std::min(a.size(), b.size());
    if (common > 0) {
        const int result = std::memcmp(a.data(), b.data(), size_t(common));
        if (result != 0)
            return result;
    }
    // With equal common bytes the shorter key sorts first: 01 02 comes before 01 02 05.
    return a.size() < b.size() ? -1 : (b.size() < a.size() ? 1 : 0);
}
