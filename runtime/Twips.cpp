#include "runtime/Twips.h"

#include <QGuiApplication>
#include <QScreen>
#include <cmath>

namespace rt {

double TwipsPerPixel() {
    const QScreen* screen = QGuiApplication::primaryScreen();
    const double dpi = screen ? screen->logicalDotsPerInch() : 96.0;
    return 1440.0 / (dpi > 0 ? dpi : 96.0);
}

int ToPixels(double twips) {
    return static_cast<int>(std::lround(twips / TwipsPerPixel()));
}

float ToTwips(int pixels) {
    return static_cast<float>(pixels * TwipsPerPixel());
}

}  // namespace rt
