#include "runtime/DecodeJob.h"

#include <new>

#include "runtime/PictureFiles.h"

namespace rt {

void DecodeJob::Run() {
    stamp = FileStamp::Of(path);
    result.picture = LoadPicture(path, stop.get_token());
    if (!recipe || !result.picture || stop.stop_requested()) return;
    try {
        prepared = PreparedPaints::Make(result.picture.Value(), *recipe, stop.get_token());
    } catch (const std::bad_alloc&) {
        // The slot paints them itself once the picture is chosen.
    }
}

}  // namespace rt
