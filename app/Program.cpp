#include "app/Program.h"

#include <QtGlobal>

// Outside any namespace, as the resource initialiser is declared there. A static
// library's resources are not registered on their own.
static void RegisterAssets() { Q_INIT_RESOURCE(assets); }

const rt::App::Program& TessalyDudez() {
    static const rt::App::Program program{
        "Tessaly Dudez",
        TESSALY_APP_ID,
        TESSALY_VERSION,
        TESSALY_EXE_NAME,
        {":/assets/tessaly.ico", ":/assets/icon48.png", ":/assets/icon64.png", ":/assets/icon128.png"},
        RegisterAssets,
    };
    return program;
}
