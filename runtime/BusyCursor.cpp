/*
 * Pushes a wait cursor onto Qt's override stack and pops it on destruction, so guards can nest.
 */
#include "runtime/BusyCursor.h"

#include <QCursor>
#include <QGuiApplication>

namespace rt {

BusyCursor::BusyCursor() { QGuiApplication::setOverrideCursor(QCursor(Qt::WaitCursor)); }
BusyCursor::~BusyCursor() { QGuiApplication::restoreOverrideCursor(); }

}  // namespace rt
