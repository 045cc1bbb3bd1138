#pragma once
// Twips: 1440 per inch at the screen's resolution. Every position and size the
// program handles is in twips; what reaches the screen is whole device pixels,
// the screen's own pixels, whatever scale the desktop uses. A picture's pixel
// is one device pixel.
namespace rt {

// Device pixels per logical (device-independent) pixel of the primary screen:
// 1 at 100 %, 2 at 200 %, 1.25 at 125 %.
double DevicePixelRatio();

// Twips per device pixel: 1440 / (logical dpi x device pixel ratio); 15 at
// 96 dpi and 100 %, 7.5 at 200 %, 12 at 125 %.
double TwipsPerPixelX();
double TwipsPerPixelY();

// Nearest whole device pixel of a twips value (a half goes away from zero).
int ToPixels(double twips);  // horizontal
int ToPixelsY(double twips);

// The twips value of a whole number of device pixels.
float ToTwips(int pixels);  // horizontal
float ToTwipsY(int pixels);

}  // namespace rt
