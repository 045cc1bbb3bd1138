#include "runtime/Screen.h"

#include <QGuiApplication>
#include <QScreen>
#include <cmath>

#include "runtime/Twips.h"

namespace rt::Screen {
namespace {
// Qt gives the screen in logical pixels; the program counts device pixels.
QSize DevicePixelSize() {
    const QScreen* screen = QGuiApplication::primaryScreen();
    if (!screen) return QSize(800, 600);
    const double ratio = DevicePixelRatio();
    const QSize logical = screen->geometry().size();
    return QSize(int(std::lround(logical.width() * ratio)), int(std::lround(logical.height() * ratio)));
}
}  // namespace

float Width() { return ToTwips(DevicePixelSize().width()); }
float Height() { return ToTwipsY(DevicePixelSize().height()); }

double TwipsPerPixelX() { return rt::TwipsPerPixelX(); }
double TwipsPerPixelY() { return rt::TwipsPerPixelY(); }

}  // namespace rt::Screen
