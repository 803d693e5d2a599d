#pragma once

#include "app/selfcheck/SelfCheck.h"

#include <QByteArray>
#include <QString>

#include <optional>

namespace SelfCheck {

// The Clients screen driven through the File menu, the name field, the list's search and the
// delete confirmation, with the client import in the middle. Expects a store without clients;
// leaves "Northwind Traders" and the three imported clients, "Müller GmbH" alone selected and
// no search, for the families after it.
QCoro::Task<> checkClients(const Subjects &subjects);

// The import's test file as a spreadsheet program in Germany saves it: six lines with ";"
// between eleven fields, CR LF between lines and none after the last, in Windows-1252. Its
// third row repeats `personEmail`, a client the store already holds. None when a character
// has no Windows-1252 byte: the file is never written with a substitute.
[[nodiscard]] std::optional<QByteArray> clientImportFixture(const QString &personEmail);

} // namespace SelfCheck
