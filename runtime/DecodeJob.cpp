#include "runtime/DecodeJob.h"

#include "runtime/PictureFiles.h"

namespace rt {

void DecodeJob::Run() {
    stamp = FileStamp::Of(path);
    Result<Picture> loaded = LoadPicture(path, stop.get_token());
    if (loaded)
        result.picture = std::move(loaded.Value());
    else
        result.failure = loaded.Reason();
}

}  // namespace rt
