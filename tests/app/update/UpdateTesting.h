#pragma once

// Helpers for update tests: the run's signing key and the loopback feed server, and a feed.

#include "app/selfcheck/FeedServing.h"
#include "app/update/UpdateChecker.h"

inline QByteArray feedJson(const QByteArray &version)
{
    return R"({"version": ")" + version
        + R"(", "notes": "Faster PDFs.", "downloadPage": "https://brell.com/quillmoor"})";
}
