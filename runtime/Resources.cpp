#include "runtime/Resources.h"

#include <QtGlobal>

// Outside any namespace, as the resource initialiser is declared there.
static void RegisterAssets() { Q_INIT_RESOURCE(assets); }

namespace rt {

void RegisterBuiltInResources() {
    static const bool registered = (RegisterAssets(), true);
    (void)registered;
}

}  // namespace rt
