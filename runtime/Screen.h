#pragma once
// The primary screen's size in twips.

namespace rt::Screen {

float Width();
float Height();

}  // namespace rt::Screen
