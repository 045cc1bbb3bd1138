#pragma once
// Twips: 1440 per inch. Every position and size the program handles is in twips;
// geometry reaching the screen is whole pixels.

namespace rt {

// 1440 / the primary screen's logical dots per inch: 15 at 96 dpi.
double TwipsPerPixel();

// Nearest whole pixel of a twips value.
int ToPixels(double twips);

// The twips value of a whole number of pixels.
float ToTwips(int pixels);

}  // namespace rt
