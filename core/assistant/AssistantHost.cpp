#include "core/assistant/AssistantHost.h"

AssistantHost::~AssistantHost() = default;

#include "moc_AssistantHost.cpp"
