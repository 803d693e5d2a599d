#pragma once

#include <QString>

#include <cstdint>

// The one preview window of a file. Callers that first have to make the file take a ticket
// before they start and hand it back with the file: only the latest ticket shows, so a
// preview overtaken by a newer request, or by close(), never appears. Main thread only.
class PreviewPresenting
{
public:
    virtual ~PreviewPresenting() = default;

    // A new ticket; every earlier one is stale from now on.
    [[nodiscard]] virtual int64_t request() = 0;
    // Shows the file when `ticket` is still the latest; otherwise does nothing.
    virtual void show(const QString &path, int64_t ticket) = 0;
    // Makes every ticket stale and hides the preview.
    virtual void close() = 0;
    // Whether the preview is on screen; asking never makes it.
    [[nodiscard]] virtual bool isShowing() const = 0;
};
