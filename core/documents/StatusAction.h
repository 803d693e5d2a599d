#pragma once

#include "core/model/DocumentKind.h"

#include <QDateTime>
#include <QHashFunctions>
#include <QList>
#include <QString>
#include <QStringView>

#include <array>
#include <cstdint>
#include <optional>

class Document;

// A change of a document's stored status that the menus offer.
enum class StatusAction : uint8_t {
    markSent,
    markPaid,
    markUnpaid,
    markDraft,
    markAccepted,
    markDeclined,
    reopen
};

inline constexpr std::array<StatusAction, 7> allStatusActions {StatusAction::markSent,
    StatusAction::markPaid, StatusAction::markUnpaid, StatusAction::markDraft,
    StatusAction::markAccepted, StatusAction::markDeclined, StatusAction::reopen};

// The case name.
[[nodiscard]] QString rawValue(StatusAction action);
[[nodiscard]] std::optional<StatusAction> statusActionFromRawValue(QStringView rawValue);
// Credit notes are refunded rather than paid.
[[nodiscard]] QString title(StatusAction action, DocumentKind kind);

// The actions a document offers, in menu order; none for a recurring template.
[[nodiscard]] QList<StatusAction> statusActions(const Document &document);

// Carries the action out on the record at the moment `at`; saving is the
// caller's. Marking an invoice paid first records what is still owed as one
// bank transfer; marking it unpaid removes its payments.
void apply(Document &document, StatusAction action, const QDateTime &at);

[[nodiscard]] inline size_t qHash(StatusAction action, size_t seed = 0) noexcept
{
    return ::qHash(static_cast<int>(action), seed);
}
