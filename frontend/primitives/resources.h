// The program's compiled-in fonts (":/fonts/...") and pictures (":/images/...").
#pragma once

namespace Primitives {

// Makes sure the resource tree is registered. Its static initialiser registers
// it before main wherever it is linked in; calling this keeps a static link
// from dropping it. The theme calls it, so every widget has its pictures.
void registerResources();

} // namespace Primitives
