#pragma once
// The concrete colour of a colour value (runtime/SystemColours.h), system colours resolved.
#include <QColor>
#include <cstdint>

#include "runtime/SystemColours.h"

namespace rt {

QColor ResolveColour(uint32_t colour);

}  // namespace rt
