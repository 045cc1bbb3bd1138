#pragma once
// The program's own title bar for a window that Qt would otherwise decorate
// itself (native Wayland): its caption and a close box, nothing else. Dragging
// the strip moves the window; the close box closes it as the desktop's would.
#include <QWidget>

namespace rt {

class TitleStrip : public QWidget {
public:
    // Made on window, along its top edge; the window keeps room for it.
    explicit TitleStrip(QWidget& window);

    int Height() const { return height(); }
    QRect CloseBox() const;

protected:
    bool eventFilter(QObject* watched, QEvent* event) override;
    void paintEvent(QPaintEvent* event) override;
    void mousePressEvent(QMouseEvent* event) override;
    void mouseReleaseEvent(QMouseEvent* event) override;

private:
    QWidget& window_;
    bool closing_ = false;
};

}  // namespace rt
