#pragma once
// The primary screen: its size in twips, and twips per device pixel.

namespace rt::Screen {

// The screen's size in device pixels times twips per device pixel.
float Width();
float Height();

// Twips per device pixel: 15 at 96 dpi and 100 %, 7.5 at 200 %, 12 at 125 %.
double TwipsPerPixelX();
double TwipsPerPixelY();

}  // namespace rt::Screen
