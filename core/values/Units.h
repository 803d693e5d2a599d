#pragma once

#include "core/values/BuiltInUnit.h"
#include "core/values/DocumentLanguage.h"

#include <QList>
#include <QString>
#include <QStringView>
#include <QUuid>

#include <cstdint>

// The fixed units of measure and the rules shared by every unit. A unit reference (the
// `unit` text of catalog items and lines) is empty for no unit, a built-in unit's id, or
// "custom:" followed by a custom unit's UUID in upper case. Pure, safe on any thread.
class Units
{
public:
    Units() = delete;

    // The fifteen built-in units, in picker order.
    [[nodiscard]] static const QList<BuiltInUnit> &builtIn();

    // The built-in unit whose id is exactly `id`, or null. Points into builtIn(), which lives
    // as long as the process.
    [[nodiscard]] static const BuiltInUnit *builtIn(QStringView id);

    // The code reported for units without a code of their own.
    [[nodiscard]] static QString genericCode() { return QStringLiteral("C62"); }

    // Whether a quantity takes the singular word: French up to but excluding two,
    // every other language exactly one; the sign does not matter.
    [[nodiscard]] static bool takesSingular(int64_t quantityThousandths, DocumentLanguage language);

    // "custom:" followed by the UUID in its upper-case 36-character form.
    [[nodiscard]] static QString customUnitID(const QUuid &id);
};
