/*
 * Registers the Qt resource collection named assets when called.
 */
#include "assets/Assets.h"

#include <QtGlobal>

void RegisterAssets() { Q_INIT_RESOURCE(assets); }
