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

    // Each does what the control's member of that name says (runtime/PictureBox.h);
    // the control forwards to it, and the handlers live here, where the events come.
    rt::Picture Picture() const { return picture_; }
    void SetPicture(const rt::Picture& picture);

    void SetAutoSize(bool on);
    void SetAutoRedraw(bool on);
    bool AutoRedraw() const { return autoRedraw_; }

    rt::Picture Image() const;

    uint32_t BackColor() const { return image_.BackColor(); }
    void SetBackColor(uint32_t colour);

    void PaintPicture(const rt::Picture& picture, float x, float y, float width, float height, RasterOp op);

    bool Visible() const { return !isHidden(); }
    void SetVisible(bool visible) { QWidget::setVisible(visible); }

    void ZOrder() { raise(); }

    std::function<void(int16_t button, int16_t shift, float x, float y)> onMouseDown;
    std::function<void()> onClick;
    std::function<void(int16_t& KeyCode, int16_t Shift)> onKeyDown;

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
