#pragma once

#include "ui/models/commands/PendingAlert.h"

#include <QCoreApplication>
#include <QString>

#include <functional>
#include <optional>

// The alert of a settings pane whose change the store refused: the store's own sentence
// under a title that says what was not done, and "OK", which clears the failure.
namespace PaneFailure {

[[nodiscard]] inline std::optional<PendingAlert> alert(const QString &id, const QString &title,
    const QString &failure, std::function<void()> clear)
{
    if (failure.isEmpty())
        return std::nullopt;
    PendingAlert alert;
    alert.id = id;
    alert.title = title;
    alert.message = failure;
    alert.buttons = {{QCoreApplication::translate("PaneFailure", "OK"),
        PendingAlert::Button::Role::normal, {}}};
    alert.dismiss = std::move(clear);
    return alert;
}

} // namespace PaneFailure
