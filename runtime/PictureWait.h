#pragma once
// The wait of PictureLoader::Wait, while one runs: at most one does. Run handles
// events until Deliver gives it the result or End leaves it with nothing (a
// newer wait, Cancel, a newer request, the loader's end). The busy cursor shows
// while the wait is on, and goes when it ends, even while a handler that ran
// inside the wait (a tiling run, a dialog) still keeps Run from returning.
#include <optional>

#include "runtime/BusyCursor.h"
#include "runtime/LoadedPicture.h"
#include "runtime/Result.h"

namespace rt {

class LocalWait;

// Why a wait gave no picture; nobody is shown it.
Failure WaitAbandoned();

class PictureWait {
public:
    bool Active() const { return wait_ != nullptr; }
    // Waits with events handled; the result, or WaitAbandoned when ended without one.
    Result<LoadedPicture> Run();
    // Ends the running wait with result; nothing when none runs.
    void Deliver(const LoadedPicture& result);
    // Ends the running wait with nothing; nothing when none runs.
    void End();

private:
    // All three point into the running Run's frame, or all are null.
    LocalWait* wait_ = nullptr;
    std::optional<LoadedPicture>* result_ = nullptr;
    std::optional<BusyCursor>* busy_ = nullptr;
};

}  // namespace rt
