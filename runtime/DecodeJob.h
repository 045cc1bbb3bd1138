#pragma once
// One background decode of a file. Made on the user-interface thread, run once
// on a worker, then read on the user-interface thread once delivered; between
// the start of Run and the delivery only the worker touches it.
#include <optional>
#include <stop_token>
#include <string>

#include "runtime/FileStamp.h"
#include "runtime/LoadedPicture.h"
#include "runtime/PreparedPaints.h"

namespace rt {

struct DecodeJob {
    explicit DecodeJob(std::string p) : path(std::move(p)), result{path, Failure{"まだ読み込んでいません。"}} {}

    // On the worker: takes the stamp, then loads; a failure leaves its reason.
    // With a recipe, the paints of a loaded picture are made too.
    void Run();
    // From any thread: the decode ends within a moment, its result a failure nobody reads.
    void Stop() { stop.request_stop(); }

    const std::string path;
    FileStamp stamp;  // taken before decoding, so a file changed meanwhile does not match later
    LoadedPicture result;
    std::stop_source stop;
    std::optional<PreparedPaints::Recipe> recipe;  // set before Run, for a read-ahead
    PreparedPaints prepared;
};

}  // namespace rt
