#include "frontend/primitives/resources.h"

#include <QtGlobal>

// Q_INIT_RESOURCE declares the initialiser in the enclosing namespace, so this
// function lives in the global one.
static void initZorvanaResources()
{
    Q_INIT_RESOURCE(zorvana);
}

void Primitives::registerResources()
{
    static const bool registered = (initZorvanaResources(), true);
    (void)registered;
}
