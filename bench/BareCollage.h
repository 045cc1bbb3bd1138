#pragma once
// The least a paced collage must do on a real screen, with no program around it:
// a top-level window the size of the program's, showing a screen-sized image;
// each picture drawn into the image with one QPainter, its rectangle updated and
// presented at once, then a wait for the next display frame with input handled,
// as the program's event pump does it.
#include <QImage>
#include <QWidget>
#include <vector>

#include "bench/CollageRects.h"
#include "bench/PaintToPresent.h"

namespace bench {

class BareCollage : public QWidget {
public:
    BareCollage(QSize screen, QRgb desktop);

    // Shows the window maximised and waits until the window system has it at
    // this size, exposed; false if it did not come within seconds.
    bool ShowAtSize(QSize size);

    // A blank canvas, count pictures of the copies in turn at the places rects
    // gives, one per frame, then the finishing picture (presented by the caller's
    // next round of events, as the program's is). Returns the pictures painted.
    int Run(const std::vector<QImage>& copies, const CollageRects& rects, int count, PaintToPresent& timing,
            std::vector<QRect>* painted);

protected:
    void paintEvent(QPaintEvent* event) override;

private:
    QImage canvas_;
    QRgb desktop_;
};

}  // namespace bench
