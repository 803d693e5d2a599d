/*
 * Converts stored raw values to client kinds and gives kinds their translated titles.
 */
#include "core/model/ClientKind.h"

#include <QCoreApplication>

std::optional<ClientKind> clientKindFromRawValue(int raw)
{
    // The range check works because the kinds are numbered from 0 without gaps.
    if (raw < 0 || raw >= int(allClientKinds.size()))
        return std::nullopt;
    return static_cast<ClientKind>(raw);
}

QString title(ClientKind kind)
{
    switch (kind) {
    case ClientKind::organization:
        return QCoreApplication::translate("ClientKind", "Organization");
    case ClientKind::person:
        return QCoreApplication::translate("ClientKind", "Person");
    }
    return QCoreApplication::translate("ClientKind", "Organization");
}
