#pragma once
// Who Tessaly Dudez is, as it introduces itself to the run time.
#include "runtime/App.h"

const rt::App::Program& TessalyDudez();
