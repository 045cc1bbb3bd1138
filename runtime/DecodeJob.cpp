#include "runtime/DecodeJob.h"

#include <new>

#include "runtime/PictureFiles.h"

namespace rt {

void DecodeJob::Run() {
    stamp = FileStamp::Of(path);
    Result<Picture> loaded = LoadPicture(path, stop.get_token());
    if (loaded)
        result.picture = std::move(loaded.Value());
    else
        result.failure = loaded.Reason();
    if (!recipe || !result.Loaded() || stop.stop_requested()) return;
    try {
        prepared = PreparedPaints::Make(result.picture, *recipe);
    } catch (const std::bad_alloc&) {
        // The slot paints them itself once the picture is chosen.
    }
}

}  // namespace rt
