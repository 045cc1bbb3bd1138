#pragma once
// The widget behind a PictureBox (runtime/PictureBox.h), for the run time and its tests.
#include <QImage>
#include <QWidget>
#include <cstdint>
#include <functional>
#include <string>
#include <vector>

#include "runtime/ControlWidget.h"
#include "runtime/PersistentImage.h"
#include "runtime/Picture.h"
#include "runtime/PictureImage.h"
#include "runtime/RasterOp.h"

class QPainter;

namespace rt {

class PictureBoxWidget : public ControlWidget<QWidget, PixelRounding::Size> {
    Q_OBJECT
public:
    explicit PictureBoxWidget(Parent parent);

    // The picture shown. With AutoSize the box takes the picture's size; with
    // AutoRedraw the persistent image becomes BackColor covered by the picture.
    rt::Picture Picture() const { return picture_; }
    void SetPicture(const rt::Picture& picture);

    void SetAutoSize(bool on);
    void SetAutoRedraw(bool on);
    bool AutoRedraw() const { return autoRedraw_; }

    // The persistent image as a picture (what is shown, for a box without one).
    rt::Picture Image() const;

    uint32_t BackColor() const { return image_.BackColor(); }
    void SetBackColor(uint32_t colour);

    // Paints the whole picture stretched into the rectangle (twips), clipped to
    // the box. SRCAND is an exact bitwise AND of each pixel.
    void PaintPicture(const rt::Picture& picture, float x, float y, float width, float height, RasterOp op);

    bool Visible() const { return !isHidden(); }
    void SetVisible(bool visible) { QWidget::setVisible(visible); }

    // Brings the box in front of its siblings.
    void ZOrder() { raise(); }

    // Button: 1 left, 2 right, 4 middle. Shift: 1 Shift, 2 Ctrl, 4 Alt. X, Y in twips.
    std::function<void(int16_t button, int16_t shift, float x, float y)> onMouseDown;
    // A button pressed and released over the box.
    std::function<void()> onClick;
    // A key pressed while the box has the focus: its code (runtime/KeyCodes.h)
    // and the modifiers, as for onMouseDown. Setting KeyCode to 0 takes the key,
    // so that the form does not act on it as well.
    std::function<void(int16_t& KeyCode, int16_t Shift)> onKeyDown;

    // With OLEDropMode 1 the box takes local files dragged onto it from another
    // program (a file manager's text/uri-list), as a copy, never a move. The
    // drag is taken only while onOLEDragOver says yes and no modal window
    // blocks the box's own. The drop is answered at once; onOLEDragDrop runs
    // afterwards from the event loop with the files' names as bytes, in order.
    void SetOLEDropMode(int mode);
    std::function<bool()> onOLEDragOver;
    std::function<void(const std::vector<std::string>& files)> onOLEDragDrop;

    // The persistent image's pixels, for tests and the screen copy.
    const QImage& PersistentImage() const { return image_.Pixels(); }

protected:
    // A new place: the widget covers it and, with AutoRedraw, the image takes its size.
    void Place(const QRect& device) override;
    void paintEvent(QPaintEvent* event) override;
    void mousePressEvent(QMouseEvent* event) override;
    void mouseReleaseEvent(QMouseEvent* event) override;
    void dragEnterEvent(QDragEnterEvent* event) override;
    void dragMoveEvent(QDragMoveEvent* event) override;
    void dropEvent(QDropEvent* event) override;
    void keyPressEvent(QKeyEvent* event) override;
    void focusInEvent(QFocusEvent* event) override;

private:
    void ResizePixels(int width, int height);
    void Cover(const QRect& device);
    QSize PixelSize() const { return Device().size(); }
    QRect PixelRect() const { return QRect(QPoint(), PixelSize()); }
    // A part of the persistent image as the widget's logical area covering it.
    QRect LogicalArea(const QRect& pixels) const;
    // The point of the persistent image under a logical point of the widget.
    QPointF PixelAt(const QPointF& logical) const;
    void Redraw();
    QRgb Background() const;
    // Whether a drag or drop offering these data is taken now, as a copy.
    bool TakesDrag(QDropEvent* event);
    // The focus mark, around the part of the box that lies inside its form, in image pixels.
    void PaintFocusMark(QPainter& painter) const;

    rt::Picture picture_;

    rt::PersistentImage image_;  // kept while AutoRedraw is on
    bool autoSize_ = false;
    bool autoRedraw_ = false;
    bool pressed_ = false;
    bool keyboardFocus_ = false;  // the focus came by the keyboard: the mark shows
};

}  // namespace rt
