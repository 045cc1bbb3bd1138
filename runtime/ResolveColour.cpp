/*
 * Turns a colour value into a QColor: the top bit selects a system colour, otherwise the low three
 * bytes are used.
 */
#include "runtime/ResolveColour.h"

#include <QApplication>
#include <QPalette>

namespace rt {

QColor ResolveColour(uint32_t colour) {
    if (colour & 0x80000000u) {
        switch (colour) {
        case kDesktopColour:
            return ResolveColour(kDesktopTeal);
        case kWindowBackground:
            return QApplication::palette().color(QPalette::Base);
        default:
            return QApplication::palette().color(QPalette::Window);
        }
    }
    // Red is lowest: 0x000080FF gives red 255, green 128, blue 0.
    return QColor(colour & 0xFF, (colour >> 8) & 0xFF, (colour >> 16) & 0xFF);
}

}  // namespace rt
