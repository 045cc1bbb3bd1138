/*
 * Builds the program's description once, on the first call; RegisterAssets is passed as a
 * function, not called here.
 */
#include "app/Program.h"

#include "assets/Assets.h"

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
