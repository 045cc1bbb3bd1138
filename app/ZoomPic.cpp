// Rendering a slot: the preview is the picture scaled, the blue copy the preview
// ANDed onto pure blue, placed flush against the preview's right edge.
#include "app/vizOdeRodid.h"
#include "runtime/Numbers.h"
#include "runtime/PictureFiles.h"

void vizOdeRodid::ZoomPic(float sZoom, const int16_t& idx) {
    const int first = idx == -1 ? 0 : idx;
    const int last = idx == -1 ? 4 : idx;
    for (int i = first; i <= last; ++i) {
        const int32_t h = rt::CLng(double(picSrc(i).Height()) * double(sZoom));
        const int32_t w = rt::CLng(double(picSrc(i).Width()) * double(sZoom));

        picZoom(i).SetPicture(rt::LoadPicture());
        picZoom(i).SetHeight(float(h));
        picZoom(i).SetWidth(float(w));
        picZoom(i).PaintPicture(picSrc(i).Picture(), 0, 0, float(w), float(h), rt::SRCCOPY);
        picZoom(i).SetPicture(picZoom(i).Image());
        picZoom(i).ZOrder();

        picCol(i).SetPicture(rt::LoadPicture());
        picCol(i).SetHeight(float(h));
        picCol(i).SetWidth(float(w));
        picCol(i).PaintPicture(picZoom(i).Image(), 0, 0, float(w), float(h), rt::SRCAND);
        picCol(i).SetPicture(picCol(i).Image());
        const float left = picZoom(i).Left();
        const float width = picZoom(i).Width();
        const float top = picZoom(i).Top();
        picCol(i).Move(left + width, top);
        picCol(i).SetVisible(true);
        picCol(i).ZOrder();

        DescribeSlot(i);
    }
}

rt::PaintsAhead vizOdeRodid::ZoomPicAhead(float sZoom, int16_t idx) {
    // The sizes as ZoomPic computes them from the picture's size in twips.
    const auto boxSize = [sZoom](float width, float height) {
        return std::pair{float(rt::CLng(double(width) * double(sZoom))), float(rt::CLng(double(height) * double(sZoom)))};
    };
    return {boxSize, picZoom(idx).BackColor(), picCol(idx).BackColor()};
}
