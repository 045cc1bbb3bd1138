#include "runtime/PictureBox.h"
#include "runtime/PictureBoxWidget.h"

#include <QApplication>
#include <QDragEnterEvent>
#include <QFocusEvent>
#include <QKeyEvent>
#include <QMimeData>
#include <QMouseEvent>
#include <QPaintEvent>
#include <QPainter>
#include <cmath>

#include "runtime/AccessibleRoles.h"
#include "runtime/KeyCodes.h"
#include "runtime/LogicalRect.h"
#include "runtime/PictureImage.h"
#include "runtime/Twips.h"
#include "runtime/UriList.h"

namespace rt {
namespace {

int16_t ButtonCode(Qt::MouseButton button) {
    switch (button) {
    case Qt::LeftButton: return 1;
    case Qt::RightButton: return 2;
    case Qt::MiddleButton: return 4;
    default: return 0;
    }
}

int16_t ShiftCode(Qt::KeyboardModifiers modifiers) {
    return int16_t((modifiers & Qt::ShiftModifier ? 1 : 0) | (modifiers & Qt::ControlModifier ? 2 : 0) |
                   (modifiers & Qt::AltModifier ? 4 : 0));
}

// The key's code for a KeyDown handler; 0 for keys a handler is not told of.
int16_t KeyCodeOf(int key) {
    if ((key >= Qt::Key_A && key <= Qt::Key_Z) || (key >= Qt::Key_0 && key <= Qt::Key_9)) return int16_t(key);
    if (key >= Qt::Key_F1 && key <= Qt::Key_F12) return int16_t(vbKeyF1 + (key - Qt::Key_F1));
    switch (key) {
    case Qt::Key_Return:
    case Qt::Key_Enter: return vbKeyReturn;
    case Qt::Key_Escape: return vbKeyEscape;
    case Qt::Key_Space: return vbKeySpace;
    case Qt::Key_Menu: return vbKeyContextMenu;
    default: return 0;
    }
}

}  // namespace

PictureBoxWidget::PictureBoxWidget(Parent parent) : ControlWidget(parent) {
    // Until it is moved the box has no size, wherever its widget stands.
    Placed(QRect(), geometry());
    setAttribute(Qt::WA_OpaquePaintEvent);
    setAttribute(Qt::WA_NoSystemBackground);
    // Like any control, a picture box takes the focus by Tab and by a click.
    setFocusPolicy(Qt::StrongFocus);
    UseAccessibleRoles();
}

QRgb PictureBoxWidget::Background() const { return image_.Background(); }

void PictureBoxWidget::SetPicture(const rt::Picture& picture) {
    picture_ = picture;
    if (autoSize_ && !picture.IsEmpty()) Cover(QRect(Device().topLeft(), QSize(picture.PixelWidth(), picture.PixelHeight())));
    if (autoRedraw_) {
        // Making the box's own image its picture changes no pixel: share it.
        if (!(image_.Holds(picture.Pixels()) && image_.Size() == PixelSize())) Redraw();
    }
    update();
}

void PictureBoxWidget::SetAutoSize(bool on) {
    autoSize_ = on;
    if (on && !picture_.IsEmpty()) Cover(QRect(Device().topLeft(), QSize(picture_.PixelWidth(), picture_.PixelHeight())));
}

void PictureBoxWidget::SetAutoRedraw(bool on) {
    autoRedraw_ = on;
    if (on) Redraw(); else image_.Clear();
    update();
}

void PictureBoxWidget::SetBackColor(uint32_t colour) {
    image_.SetBackColor(colour);
    if (autoRedraw_) Redraw();
    update();
}

// The persistent image becomes BackColor covered by the picture; all painted is lost.
void PictureBoxWidget::Redraw() { image_.Redraw(PixelSize(), picture_); }

rt::Picture PictureBoxWidget::Image() const {
    if (autoRedraw_) return rt::Picture(image_.Pixels());
    QImage shown(PixelSize(), QImage::Format_RGB32);
    shown.fill(Background());
    QPainter painter(&shown);
    painter.drawImage(0, 0, picture_.Pixels());
    painter.end();
    return rt::Picture(shown);
}

void PictureBoxWidget::PaintPicture(const rt::Picture& picture, float x, float y, float width, float height,
                              RasterOp op) {
    const QRect target(ToPixels(x), ToPixelsY(y), ToPixels(width), ToPixelsY(height));
    if (picture.IsEmpty()) return;
    if (image_.IsNull() || image_.Size() != PixelSize()) Redraw();
    if (target.width() <= 0 || target.height() <= 0) return;
    image_.Paint(picture, target, op);
    update(LogicalArea(target));
}

void PictureBoxWidget::Place(const QRect& device) {
    Cover(QRect(device.topLeft(), PixelSize()));
    ResizePixels(device.width(), device.height());
}

// Growing fills the new area with BackColor; what was painted stays.
void PictureBoxWidget::ResizePixels(int width, int height) {
    width = std::max(width, 0);
    height = std::max(height, 0);
    if (QSize(width, height) == PixelSize()) return;
    if (autoRedraw_) image_.Resize(QSize(width, height));
    Cover(QRect(Device().topLeft(), QSize(width, height)));
    update();
}

// The widget covers the device rectangle with whole logical pixels. Where they
// reach past it, the box paints nothing and lets what lies below show through.
void PictureBoxWidget::Cover(const QRect& device) {
    const QRect logical = CoveringLogical(device);
    Placed(device, logical);
    const double ratio = DevicePixelRatio();
    const bool exact = logical.x() * ratio == device.x() && logical.y() * ratio == device.y() &&
                       logical.width() * ratio == device.width() && logical.height() * ratio == device.height();
    setAttribute(Qt::WA_OpaquePaintEvent, exact);
    if (geometry() != logical) setGeometry(logical);
    update();
}

QRect PictureBoxWidget::LogicalArea(const QRect& pixels) const {
    const QRect part = pixels.intersected(PixelRect());
    if (part.isEmpty()) return QRect();
    return CoveringLogical(part.translated(Device().topLeft())).translated(-pos());
}

QPointF PictureBoxWidget::PixelAt(const QPointF& logical) const {
    const double ratio = DevicePixelRatio();
    return (logical + QPointF(pos())) * ratio - QPointF(Device().topLeft());
}

void PictureBoxWidget::paintEvent(QPaintEvent* event) {
    QPainter painter(this);
    // Painting happens in device pixels: the world transform undoes the scale
    // and puts the image's corner on the box's whole device pixel.
    const QTransform toDevice = painter.deviceTransform();
    const QPointF origin = toDevice.map(QPointF()) - PixelAt(QPointF());
    painter.setWorldTransform(QTransform::fromTranslate(std::round(origin.x()), std::round(origin.y())) *
                              toDevice.inverted());
    const QRect dirty =
        QRectF(PixelAt(event->rect().topLeft()), PixelAt(event->rect().bottomRight() + QPoint(1, 1)))
            .toAlignedRect()
            .intersected(PixelRect());
    if (autoRedraw_ && !image_.IsNull()) {
        painter.setCompositionMode(QPainter::CompositionMode_Source);
        painter.drawImage(dirty.topLeft(), image_.Pixels(), dirty);
    } else {
        painter.fillRect(dirty, Background());
        if (!picture_.IsEmpty()) painter.drawImage(0, 0, picture_.Pixels());
    }
    if (keyboardFocus_ && hasFocus()) PaintFocusMark(painter);
}

// Two rings, black outside and white inside, so the mark shows on any picture.
// On a canvas larger than its form the mark follows the form's edge.
void PictureBoxWidget::PaintFocusMark(QPainter& painter) const {
    const double ratio = DevicePixelRatio();
    const QSize form = parentWidget() ? parentWidget()->size() * ratio : PixelSize();
    const QRect inside = PixelRect().intersected(QRect(-Device().topLeft(), form));
    const int ring = std::max(1, int(std::lround(ratio)));
    if (inside.width() < 4 * ring || inside.height() < 4 * ring) return;
    painter.setCompositionMode(QPainter::CompositionMode_Source);
    const auto frame = [&](const QRect& r, const QColor& colour) {
        painter.fillRect(QRect(r.left(), r.top(), r.width(), ring), colour);
        painter.fillRect(QRect(r.left(), r.bottom() - ring + 1, r.width(), ring), colour);
        painter.fillRect(QRect(r.left(), r.top() + ring, ring, r.height() - 2 * ring), colour);
        painter.fillRect(QRect(r.right() - ring + 1, r.top() + ring, ring, r.height() - 2 * ring), colour);
    };
    frame(inside, Qt::black);
    frame(inside.adjusted(ring, ring, -ring, -ring), Qt::white);
}

void PictureBoxWidget::focusInEvent(QFocusEvent* event) {
    switch (event->reason()) {
    case Qt::TabFocusReason:
    case Qt::BacktabFocusReason:
    case Qt::ShortcutFocusReason: keyboardFocus_ = true; break;
    case Qt::MouseFocusReason: keyboardFocus_ = false; break;
    default: break;  // back to a window that was left, or given by the program: as it was
    }
    QWidget::focusInEvent(event);
}

void PictureBoxWidget::keyPressEvent(QKeyEvent* event) {
    int16_t KeyCode = KeyCodeOf(event->key());
    if (KeyCode != 0 && onKeyDown) {
        onKeyDown(KeyCode, ShiftCode(event->modifiers()));
        if (KeyCode == 0) {
            // A key taken by the box: the keyboard is in use here, so the mark shows.
            keyboardFocus_ = true;
            update();
            return;
        }
    }
    QWidget::keyPressEvent(event);
}

void PictureBoxWidget::mousePressEvent(QMouseEvent* event) {
    pressed_ = true;
    const QPointF at = PixelAt(event->position());
    if (onMouseDown)
        onMouseDown(ButtonCode(event->button()), ShiftCode(event->modifiers()), float(at.x() * TwipsPerPixelX()),
                    float(at.y() * TwipsPerPixelY()));
}

void PictureBoxWidget::mouseReleaseEvent(QMouseEvent* event) {
    const bool click = pressed_ && QRectF(PixelRect()).contains(PixelAt(event->position()));
    pressed_ = false;
    if (click && onClick) onClick();
}

void PictureBoxWidget::SetOLEDropMode(int mode) { setAcceptDrops(mode == 1); }

bool PictureBoxWidget::TakesDrag(QDropEvent* event) {
    if (!acceptDrops()) return false;
    // A move would let the file manager delete the file it dropped.
    if (!(event->possibleActions() & Qt::CopyAction)) return false;
    if (!event->mimeData()->hasFormat("text/uri-list")) return false;
    // A window blocked by a modal one takes no input, dropped files neither.
    if (QApplication::activeModalWidget() && QApplication::activeModalWidget() != window()) return false;
    return onOLEDragOver && onOLEDragOver();
}

void PictureBoxWidget::dragEnterEvent(QDragEnterEvent* event) {
    if (!TakesDrag(event)) return event->ignore();
    event->setDropAction(Qt::CopyAction);
    event->accept();
}

void PictureBoxWidget::dragMoveEvent(QDragMoveEvent* event) {
    if (!TakesDrag(event)) return event->ignore();
    event->setDropAction(Qt::CopyAction);
    event->accept();
}

void PictureBoxWidget::dropEvent(QDropEvent* event) {
    std::vector<std::string> files;
    if (TakesDrag(event)) files = LocalFilesOfUriList(event->mimeData()->data("text/uri-list").toStdString());
    if (files.empty()) return event->ignore();
    event->setDropAction(Qt::CopyAction);
    event->accept();
    // The source hears at once that the drop was taken; loading may take a while.
    QMetaObject::invokeMethod(
        this, [this, files] {
            if (onOLEDragDrop) onOLEDragDrop(files);
        },
        Qt::QueuedConnection);
}

// The control forwards to its widget: one call more on each paint, nothing else.
PictureBox::PictureBox(Parent parent) : PictureBox(new PictureBoxWidget(parent)) {}
PictureBox::PictureBox(PictureBoxWidget* widget)
    : Control(widget),
      onMouseDown(widget->onMouseDown),
      onClick(widget->onClick),
      onKeyDown(widget->onKeyDown),
      onOLEDragOver(widget->onOLEDragOver),
      onOLEDragDrop(widget->onOLEDragDrop),
      widget_(*widget) {}
rt::Picture PictureBox::Picture() const { return widget_.Picture(); }
void PictureBox::SetPicture(const rt::Picture& picture) { widget_.SetPicture(picture); }
void PictureBox::SetAutoSize(bool on) { widget_.SetAutoSize(on); }
void PictureBox::SetAutoRedraw(bool on) { widget_.SetAutoRedraw(on); }
bool PictureBox::AutoRedraw() const { return widget_.AutoRedraw(); }
rt::Picture PictureBox::Image() const { return widget_.Image(); }
uint32_t PictureBox::BackColor() const { return widget_.BackColor(); }
void PictureBox::SetBackColor(uint32_t colour) { widget_.SetBackColor(colour); }
void PictureBox::PaintPicture(const rt::Picture& picture, float x, float y, float width, float height, RasterOp op) {
    widget_.PaintPicture(picture, x, y, width, height, op);
}
bool PictureBox::Visible() const { return widget_.Visible(); }
void PictureBox::SetVisible(bool visible) { widget_.SetVisible(visible); }
void PictureBox::ZOrder() { widget_.ZOrder(); }
void PictureBox::SetOLEDropMode(int mode) { widget_.SetOLEDropMode(mode); }

}  // namespace rt
