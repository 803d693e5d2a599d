/*
 * Maps a stored number back to a status by comparing it with each listed case in turn.
 */
#include "core/model/DocumentStatus.h"

std::optional<DocumentStatus> documentStatusFromRawValue(int rawValue)
{
    for (DocumentStatus value : allDocumentStatuses) {
        if (rawValue == ::rawValue(value))
            return value;
    }
    return std::nullopt;
}
