#pragma once
// One background decode of a file. Made on the user-interface thread, run once
// on a worker, then read on the user-interface thread once delivered; between
// the start of Run and the delivery only the worker touches it.
#include <string>

#include "runtime/FileStamp.h"
#include "runtime/LoadedPicture.h"

namespace rt {

struct DecodeJob {
    explicit DecodeJob(std::string p) : path(std::move(p)) { result.path = path; }

    // On the worker: takes the stamp, then loads; a failure leaves its reason.
    void Run();

    const std::string path;
    FileStamp stamp;  // taken before decoding, so a file changed meanwhile does not match later
    LoadedPicture result;
};

}  // namespace rt
