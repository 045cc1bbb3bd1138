/*
 * Paints a caption bar as a child along a window's top edge and turns left presses on it into a
 * system move or a close. The strip filters the window's events to follow its width and to repaint
 * when the title changes. Painting and both mouse handlers ask CloseBox for the box, so the area
 * drawn is the area that answers. A press there only sets closing_; the release decides.
 */
#include "runtime/TitleStrip.h"

#include <QEvent>
#include <QMouseEvent>
#include <QPainter>
#include <QWindow>

namespace rt {
namespace {

// A caption in the colours of the desktop the program comes from.
const QColor kCaption(0x00, 0x00, 0x80);
const QColor kCaptionText(0xff, 0xff, 0xff);
const QColor kBox(0xc0, 0xc0, 0xc0);
const QColor kCross(0x00, 0x00, 0x00);

}  // namespace

TitleStrip::TitleStrip(QWidget& window) : QWidget(&window), window_(window) {
    setObjectName(QStringLiteral("tessalyTitleStrip"));
    setFocusPolicy(Qt::NoFocus);
    setGeometry(0, 0, window.width(), fontMetrics().height() + 8);
    window.installEventFilter(this);
    raise();
}

QRect TitleStrip::CloseBox() const {
    // Three pixels stay free above, below and right: a strip 200 wide and 24 high gets an 18 pixel
    // box at x 179.
    const int side = height() - 6;
    return QRect(width() - 3 - side, 3, side, side);
}

bool TitleStrip::eventFilter(QObject* watched, QEvent* event) {
    if (watched == &window_) {
        if (event->type() == QEvent::Resize) setGeometry(0, 0, window_.width(), height());
        if (event->type() == QEvent::WindowTitleChange) update();
    }
    // The window must still handle these events itself, so none is swallowed.
    return false;
}

void TitleStrip::paintEvent(QPaintEvent*) {
    QPainter painter(this);
    painter.fillRect(rect(), kCaption);
    const QRect box = CloseBox();
    painter.setPen(kCaptionText);
    // Six pixels are left before the text and before the box, hence the elided width of box.left()
    // - 12.
    painter.drawText(rect().adjusted(6, 0, -(width() - box.left()) - 6, 0), Qt::AlignVCenter | Qt::AlignLeft,
                     fontMetrics().elidedText(window_.windowTitle(), Qt::ElideRight, box.left() - 12));
    painter.fillRect(box, kBox);
    painter.setPen(QPen(kCross, 2));
    const QRect cross = box.adjusted(box.width() / 4, box.height() / 4, -box.width() / 4, -box.height() / 4);
    painter.drawLine(cross.topLeft(), cross.bottomRight());
    painter.drawLine(cross.topRight(), cross.bottomLeft());
}

void TitleStrip::mousePressEvent(QMouseEvent* event) {
    if (event->button() != Qt::LeftButton) return;
    if (CloseBox().contains(event->position().toPoint())) {
        closing_ = true;
        return;
    }
    if (QWindow* handle = window_.windowHandle()) handle->startSystemMove();
}

void TitleStrip::mouseReleaseEvent(QMouseEvent* event) {
    // As any button: only a release over the box closes the window.
    const bool close = closing_ && event->button() == Qt::LeftButton && CloseBox().contains(event->position().toPoint());
    // Cleared on any release, so a press let go outside the box cannot close the window later.
    closing_ = false;
    if (close) window_.close();
}

}  // namespace rt
