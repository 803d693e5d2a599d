#pragma once

#include <QString>

#include <array>
#include <cstdint>
#include <optional>

// Whether a client is an organization or a person; stored as its raw value in
// `Client.kindRaw`.
enum class ClientKind : int16_t { organization = 0, person = 1 };

// Every kind, in raw order.
inline constexpr std::array<ClientKind, 2> allClientKinds {
    ClientKind::organization, ClientKind::person};

// The kind with this raw value; nothing for anything but 0 and 1.
[[nodiscard]] std::optional<ClientKind> clientKindFromRawValue(int raw);

[[nodiscard]] constexpr int16_t rawValue(ClientKind kind)
{
    return static_cast<int16_t>(kind);
}

// "Organization" or "Person".
[[nodiscard]] QString title(ClientKind kind);
