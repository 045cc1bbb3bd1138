/*
 * Hands control back to the real functions between tests by giving each setter called here its own
 * "no override" value.
 */
#include "support/TestSeams.h"

namespace rt {

void ResetTestSeams() {
    App::SetPathForTests("");
    App::SetProgramFilesForTests("", "");
    SetPacingForTests(true);
    SetDoEventsHookForTests(nullptr);
    SetRandomSeedForTests(std::nullopt);
    SetMessageBoxHandlerForTests(nullptr);
    // This also deletes the current DriveState and makes a new one, so references to the old one
    // must not be kept.
    UseRealVolumesForTests();
    SetPaintHookForTests(nullptr);
    SetUsableCoresForTests(0);
    SetPixelMappingFailsForTests(false);
    SetHugePixelPagesForTests(std::nullopt);
    SetPagesAheadForTests(std::nullopt);
    SetPagesAheadLeapForTests(std::nullopt);
    SetPageHelperStepCostForTests(std::nullopt);
    SetRestedForTests(std::nullopt);
    SetAvailableMemoryForTests(-1);
    SetFreshPixelsMarkedForTests(false);
    SetDecodeHookForTests(nullptr);
    // -1 rather than 0, since 0 is a fault too: the writer then fails before its first byte.
    SetBitmapWriteFaultForTests(-1);
    SetNamedTemporaryFilesForTests(false);
    SetBeforeReplaceHookForTests(nullptr);
}

}  // namespace rt
