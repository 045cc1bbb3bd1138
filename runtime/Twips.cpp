/*
 * Converts between twips and device pixels using the primary screen's dpi and scale. Both are read
 * anew at each call, so a converted value holds only while that screen stays as it is. Without a
 * screen, or with a value not above zero, 96 dpi and a ratio of 1 stand in, which keeps the
 * divisors above zero.
 */
#include "runtime/Twips.h"

#include <QGuiApplication>
#include <QScreen>
#include <cmath>

namespace rt {
namespace {

const QScreen* Primary() { return QGuiApplication::primaryScreen(); }

double LogicalDpi(bool vertical) {
    const QScreen* screen = Primary();
    const double dpi = screen ? (vertical ? screen->logicalDotsPerInchY() : screen->logicalDotsPerInchX()) : 96.0;
    return dpi > 0 ? dpi : 96.0;
}

}  // namespace

double DevicePixelRatio() {
    const QScreen* screen = Primary();
    const double ratio = screen ? screen->devicePixelRatio() : 1.0;
    return ratio > 0 ? ratio : 1.0;
}

double TwipsPerPixelX() { return 1440.0 / (LogicalDpi(false) * DevicePixelRatio()); }
double TwipsPerPixelY() { return 1440.0 / (LogicalDpi(true) * DevicePixelRatio()); }

// At 15 twips per pixel, 22 twips is 1.47 and gives 1; 23 is 1.53 and gives 2.
int ToPixels(double twips) { return static_cast<int>(std::lround(twips / TwipsPerPixelX())); }
int ToPixelsY(double twips) { return static_cast<int>(std::lround(twips / TwipsPerPixelY())); }

float ToTwips(int pixels) { return static_cast<float>(pixels * TwipsPerPixelX()); }
float ToTwipsY(int pixels) { return static_cast<float>(pixels * TwipsPerPixelY()); }

}  // namespace rt
