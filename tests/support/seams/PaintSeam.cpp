// Sees every PaintPicture before it paints.
#include "runtime/PictureBox.h"
#include "runtime/Twips.h"
#include "support/TestSeams.h"
#include "support/seams/Wrap.h"

namespace rt {
namespace {
PaintHook paintHook;
}  // namespace

void SetPaintHookForTests(PaintHook hook) { paintHook = std::move(hook); }

}  // namespace rt

// rt::PictureBox::PaintPicture(const rt::Picture&, float, float, float, float, rt::RasterOp)
TESSALY_WRAP(void, _ZN2rt10PictureBox12PaintPictureERKNS_7PictureEffffNS_8RasterOpE,
             (rt::PictureBox * box, const rt::Picture& picture, float x, float y, float width, float height,
              rt::RasterOp op)) {
    // The hook runs before the real paint, so box does not yet show this picture; the paint
    // follows whether or not a hook is set.
    if (rt::paintHook) {
        // Position and size are converted separately, horizontal values by ToPixels and vertical
        // ones by ToPixelsY. The real call below still gets the unconverted floats.
        const QRect target(rt::ToPixels(x), rt::ToPixelsY(y), rt::ToPixels(width), rt::ToPixelsY(height));
        rt::paintHook(*box, picture, target);
    }
    TESSALY_REAL(_ZN2rt10PictureBox12PaintPictureERKNS_7PictureEffffNS_8RasterOpE)(box, picture, x, y, width, height, op);
}
