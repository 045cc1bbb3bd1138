#pragma once
#include <string>

#include "runtime/Picture.h"
#include "runtime/Result.h"

namespace rt {

// What loading a file gave: the picture, or LoadPicture's reason why there is none.
struct LoadedPicture {
    std::string path;
    Result<Picture> picture;
};

}  // namespace rt
