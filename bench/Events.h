#pragma once
// Input as the window system delivers it, for the benchmarks that drive the forms.
#include <QCoreApplication>
#include <QMouseEvent>
#include <QWidget>

namespace bench {

// A click near the widget's top left corner: a press, then a release.
inline void Click(QWidget& widget, Qt::MouseButton button = Qt::LeftButton) {
    const QPointF at(2, 2);
    QMouseEvent press(QEvent::MouseButtonPress, at, widget.mapToGlobal(at), button, button, Qt::NoModifier);
    QMouseEvent release(QEvent::MouseButtonRelease, at, widget.mapToGlobal(at), button, Qt::NoButton,
                        Qt::NoModifier);
    QCoreApplication::sendEvent(&widget, &press);
    QCoreApplication::sendEvent(&widget, &release);
}

}  // namespace bench
