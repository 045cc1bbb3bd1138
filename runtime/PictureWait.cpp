#include "runtime/PictureWait.h"

#include "runtime/LocalWait.h"

namespace rt {

std::optional<LoadedPicture> PictureWait::Run() {
    std::optional<LoadedPicture> result;
    LocalWait wait;
    wait_ = &wait;
    result_ = &result;
    wait.Run();
    // Run returns only after End; a second wait that took over is already in place.
    if (wait_ == &wait) {
        wait_ = nullptr;
        result_ = nullptr;
    }
    return result;
}

void PictureWait::Deliver(const LoadedPicture& result) {
    if (!result_) return;
    *result_ = result;
    End();
}

void PictureWait::End() {
    if (!wait_) return;
    LocalWait* ending = wait_;
    wait_ = nullptr;
    result_ = nullptr;
    ending->Done();
}

}  // namespace rt
