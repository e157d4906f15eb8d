// Object ids: handed out by the object cache for each loaded object and
// changed whenever a token's objects are loaded again.
#pragma once

#include <cstdint>

namespace Backend::Types {

using oid_t = std::uint64_t;

}  // namespace Backend::Types
