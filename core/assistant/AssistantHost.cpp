/*
 * Gives the host's default answer to a folder request: no.
 */
#include "core/assistant/AssistantHost.h"

AssistantHost::~AssistantHost() = default;

QCoro::Task<bool> AssistantHost::confirmExportFolder(QString)
{
    co_return false;
}

#include "moc_AssistantHost.cpp"
