/*
 * Run publishes pointers to its own locals and handles events; Deliver and End, called from inside
 * that event handling, reach it through them. They are cleared once the wait ends, so a later
 * Deliver does nothing.
 */
#include "runtime/PictureWait.h"

#include "runtime/LocalWait.h"

namespace rt {

Failure WaitAbandoned() { return Failure{"読み込みを待つのをやめました。"}; }

Result<LoadedPicture> PictureWait::Run() {
    std::optional<LoadedPicture> result;
    std::optional<BusyCursor> busy;
    busy.emplace();
    LocalWait wait;
    wait_ = &wait;
    result_ = &result;
    busy_ = &busy;
    wait.Run();
    // Run returns only after End; a second wait that took over is already in place.
    if (wait_ == &wait) {
        wait_ = nullptr;
        result_ = nullptr;
        busy_ = nullptr;
    }
    if (!result) return WaitAbandoned();
    return *std::move(result);
}

void PictureWait::Deliver(const LoadedPicture& result) {
    if (!result_) return;
    *result_ = result;
    End();
}

void PictureWait::End() {
    if (!wait_) return;
    // Kept aside because the members are cleared before Done, leaving them free for another Run.
    LocalWait* ending = wait_;
    busy_->reset();
    wait_ = nullptr;
    result_ = nullptr;
    busy_ = nullptr;
    ending->Done();
}

}  // namespace rt
