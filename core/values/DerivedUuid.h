#pragma once

#include <QString>
#include <QUuid>

// The name-based (SHA-1, version 5) UUID of `name` in the namespace `from`: the same
// arguments give the same identifier on every machine, so records made independently on two
// computers agree. The name's UTF-8 bytes are hashed exactly as given (no case folding, no
// normalisation).
[[nodiscard]] QUuid derivedUuid(const QUuid &from, const QString &name);
