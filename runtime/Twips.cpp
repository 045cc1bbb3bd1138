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

int ToPixels(double twips) { return static_cast<int>(std::lround(twips / TwipsPerPixelX())); }
int ToPixelsY(double twips) { return static_cast<int>(std::lround(twips / TwipsPerPixelY())); }

float ToTwips(int pixels) { return static_cast<float>(pixels * TwipsPerPixelX()); }
float ToTwipsY(int pixels) { return static_cast<float>(pixels * TwipsPerPixelY()); }

QRect NearestLogical(const QRect& device) {
    const double ratio = DevicePixelRatio();
    // Edges rounded, not sizes: controls that meet in device pixels meet here too.
    const auto edge = [ratio](int v) { return static_cast<int>(std::lround(v / ratio)); };
    const int left = edge(device.x()), top = edge(device.y());
    return QRect(left, top, edge(device.x() + device.width()) - left, edge(device.y() + device.height()) - top);
}

QRect CoveringLogical(const QRect& device) {
    const double ratio = DevicePixelRatio();
    // A tiny tolerance keeps 36.000000001 from counting as beyond 36.
    const auto down = [ratio](int v) { return static_cast<int>(std::floor(v / ratio + 1e-9)); };
    const auto up = [ratio](int v) { return static_cast<int>(std::ceil(v / ratio - 1e-9)); };
    const int left = down(device.x()), top = down(device.y());
    return QRect(left, top, up(device.x() + device.width()) - left, up(device.y() + device.height()) - top);
}

}  // namespace rt
