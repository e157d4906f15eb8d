// Small value types shared by the backend's components and its interface.
#pragma once

#include <cstdint>
#include <utility>

namespace Backend {

// Who a login or a cached PIN belongs to.
enum class UserType : std::uint32_t {
    User = 0,
    Admin = 1,
};

namespace Types {

// Token id: handed out once per token insertion, never reused in a process.
using tid_t = std::uint64_t;

struct TokenEvent {
    enum class Type : std::uint32_t {
        Added = 0,
        Removed = 1,
        InfoUpdated = 2,
        LoginStateChanged = 3,
    };

    tid_t tid = 0;
    Type type = Type::Added;

    bool operator==(const TokenEvent&) const = default;
};

}  // namespace Types

// A token appeared in (Added) or left (Removed) the PKCS#11 slot with this id.
using SlotEvent = std::pair<unsigned long, Types::TokenEvent::Type>;

}  // namespace Backend
