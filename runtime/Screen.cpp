#include "runtime/Screen.h"

#include <QGuiApplication>
#include <QScreen>

#include "runtime/Twips.h"

namespace rt::Screen {
namespace {
QSize PixelSize() {
    const QScreen* screen = QGuiApplication::primaryScreen();
    return screen ? screen->geometry().size() : QSize(800, 600);
}
}  // namespace

float Width() { return ToTwips(PixelSize().width()); }
float Height() { return ToTwips(PixelSize().height()); }

}  // namespace rt::Screen
