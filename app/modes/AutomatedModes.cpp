#include "app/modes/AutomatedModes.h"

#include "app/selfcheck/SelfCheck.h"
#include "app/start/AppEnvironment.h"

void AutomatedModes::start(const Scene &scene)
{
    if (!scene.environment)
        return;
    if (const std::optional<QString> &report = scene.environment->selfCheckReportPath())
        SelfCheck::start(*report, scene);
}
