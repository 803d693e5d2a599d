#pragma once

#include "ui/models/commands/CommandTargets.h"

#include <QPointer>

class AppEnvironment;

// The menu commands' targets over the environment's models. A command reaches the model
// that exists for it; an area whose model isn't built in is reported missing, so its menu
// items show disabled instead of doing nothing. Main thread only.
class AppCommandTargets final : public CommandTargets
{
    Q_OBJECT

public:
    // `environment` is not owned and must outlive the targets.
    explicit AppCommandTargets(AppEnvironment *environment, QObject *parent = nullptr);

    [[nodiscard]] bool provides(Area area) const override;

    void newCatalogItem() override;

private:
    const QPointer<AppEnvironment> m_environment;
};
