// Random identifiers for new token objects.
#pragma once

#include "backend/source/parser/import_data.h"

namespace Backend {

// A random version-4 UUID in its lower-case text form, as 36 ASCII bytes
// without a terminator.
Bytes generateUuid();

}  // namespace Backend
