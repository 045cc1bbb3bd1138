#pragma once
// What a slot's two boxes will be asked to paint once a picture is shown there,
// so that it can be made ahead, on the worker that decodes the picture: the
// picture stretched (SRCCOPY) over the whole of a blank box, then that box's
// image ANDed (SRCAND) over the whole of a second blank box of the same size.
#include <cstdint>
#include <functional>
#include <utility>

namespace rt {

struct PaintsAhead {
    // The boxes' width and height in twips for a picture of this width and height
    // in twips. Called on a worker thread: it may only compute.
    std::function<std::pair<float, float>(float width, float height)> boxSize;
    uint32_t copyBackColor = 0;  // BackColor of the box the picture is stretched into
    uint32_t andBackColor = 0;   // BackColor of the box that stretch is ANDed onto
};

}  // namespace rt
