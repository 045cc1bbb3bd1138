#pragma once
#include <string>

#include "runtime/Picture.h"

namespace rt {

// What loading a file gave: the picture, or why there is none.
struct LoadedPicture {
    std::string path;
    Picture picture;      // empty when the file could not be loaded
    std::string failure;  // LoadPicture's reason; empty on success
    bool Loaded() const { return failure.empty(); }
};

}  // namespace rt
