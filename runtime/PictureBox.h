#pragma once
// A borderless picture box. Positions and sizes are twips in the parent's client
// area. With AutoRedraw on it keeps a persistent image of its own size, into
// which PaintPicture draws; the widget only copies that image to the screen.
// The box lies on whole device pixels and shows its image one pixel per device
// pixel at any scale; where that place does not fill whole logical pixels, the
// widget covers it and leaves the rest of its logical area to what lies below.
//
// A box that has the focus shows a focus mark along the edge of its part inside
// the form when the keyboard brought the focus there (Tab, Shift+Tab) or a key
// pressed on it was taken; a click gives the focus without a mark, so the
// mouse user sees nothing new. The mark is drawn on the screen only: the
// persistent image, Image and all that is painted from them never hold it.
#include <cstdint>
#include <functional>
#include <string>
#include <vector>

#include "runtime/ControlGeometry.h"
#include "runtime/Picture.h"
#include "runtime/RasterOp.h"

namespace rt {

class PictureBoxWidget;

class PictureBox : public Control {
public:
    using Widget = PictureBoxWidget;
    explicit PictureBox(Parent parent);

    // The picture shown. With AutoSize the box takes the picture's size; with
    // AutoRedraw the persistent image becomes BackColor covered by the picture.
    rt::Picture Picture() const;
    void SetPicture(const rt::Picture& picture);

    void SetAutoSize(bool on);
    void SetAutoRedraw(bool on);
    bool AutoRedraw() const;

    // The persistent image as a picture (what is shown, for a box without one).
    rt::Picture Image() const;

    uint32_t BackColor() const;
    void SetBackColor(uint32_t colour);

    // Paints the whole picture stretched into the rectangle (twips), clipped to
    // the box. SRCAND is an exact bitwise AND of each pixel.
    void PaintPicture(const rt::Picture& picture, float x, float y, float width, float height, RasterOp op);

    bool Visible() const;
    void SetVisible(bool visible);

    // Brings the box in front of its siblings.
    void ZOrder();

    // Button: 1 left, 2 right, 4 middle. Shift: 1 Shift, 2 Ctrl, 4 Alt. X, Y in twips.
    std::function<void(int16_t button, int16_t shift, float x, float y)>& onMouseDown;
    // A button pressed and released over the box.
    std::function<void()>& onClick;
    // A key pressed while the box has the focus: its code (runtime/KeyCodes.h)
    // and the modifiers, as for onMouseDown. Setting KeyCode to 0 takes the key,
    // so that the form does not act on it as well.
    std::function<void(int16_t& KeyCode, int16_t Shift)>& onKeyDown;

    // With OLEDropMode 1 the box takes local files dragged onto it from another
    // program (a file manager's text/uri-list), as a copy, never a move. The
    // drag is taken only while onOLEDragOver says yes and no modal window
    // blocks the box's own. The drop is answered at once; onOLEDragDrop runs
    // afterwards from the event loop with the files' names as bytes, in order.
    void SetOLEDropMode(int mode);
    std::function<bool()>& onOLEDragOver;
    std::function<void(const std::vector<std::string>& files)>& onOLEDragDrop;

private:
    explicit PictureBox(PictureBoxWidget* widget);
    friend struct WidgetAccess;
    PictureBoxWidget& widget_;
};

}  // namespace rt
