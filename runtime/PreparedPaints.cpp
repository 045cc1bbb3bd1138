/*
 * Makes a picture's paints on a worker and hands them out later by exact match. Resolved fixes
 * colours and screen measures first, Make paints a stretched copy and then ANDs that copy onto a
 * second background, and an Offering puts the result in a shared list. Take searches that list
 * under the same lock and moves the match out.
 */
#include "runtime/PictureImage.h"
#include "runtime/PreparedPaints.h"

#include <QColor>
#include <cmath>
#include <mutex>

#include "runtime/PersistentImage.h"
#include "runtime/ResolveColour.h"
#include "runtime/Twips.h"

namespace rt {
namespace {

// What is offered now. Offered on the user-interface thread; workers making
// paints ahead ask too (and find nothing), hence the lock.
std::mutex offeredMutex;
std::vector<PreparedPaints>& Offered() {
    // Never deleted, so no destructor runs on the list at program exit.
    static auto* offered = new std::vector<PreparedPaints>;
    return *offered;
}


// Packs red into the low byte: red 255, green 128, blue 0 gives 0x000080FF. The top bit is clear,
// so resolving the result again needs no palette.
uint32_t Plain(uint32_t colour) {
    const QColor c = ResolveColour(colour);
    return uint32_t(c.red()) | uint32_t(c.green()) << 8 | uint32_t(c.blue()) << 16;
}

}  // namespace

PreparedPaints::Recipe PreparedPaints::Resolved(const PaintsAhead& paints) {
    Recipe recipe{paints, TwipsPerPixelX(), TwipsPerPixelY()};
    recipe.paints.copyBackColor = Plain(paints.copyBackColor);
    recipe.paints.andBackColor = Plain(paints.andBackColor);
    return recipe;
}

PreparedPaints PreparedPaints::Make(const Picture& picture, const Recipe& recipe, const std::stop_token& stop) {
    PreparedPaints made;
    if (picture.IsEmpty() || !recipe.paints.boxSize) return made;
    // As a box sized by SetWidth and SetHeight rounds twips to device pixels (Twips.h).
    const auto [width, height] = recipe.paints.boxSize(float(picture.PixelWidth() * recipe.twipsPerPixelX),
                                                       float(picture.PixelHeight() * recipe.twipsPerPixelY));
    // A box 1500 twips wide is 100 pixels at 15 twips per pixel, 125 at 12.
    const QSize size(int(std::lround(width / recipe.twipsPerPixelX)), int(std::lround(height / recipe.twipsPerPixelY)));
    if (size.isEmpty()) return made;
    const QRect whole(QPoint(0, 0), size);

    PersistentImage copy;
    copy.SetBackColor(recipe.paints.copyBackColor);
    copy.Redraw(size, Picture());
    copy.Paint(picture, whole, SRCCOPY);
    const Picture copied(copy.Pixels());
    // Superseded while stretching: the blue copy, another fresh buffer to fill, is not
    // worth the core the next photo's decode needs.
    if (stop.stop_requested()) return made;

    PersistentImage anded;
    anded.SetBackColor(recipe.paints.andBackColor);
    anded.Redraw(size, Picture());
    anded.Paint(copied, whole, SRCAND);

    // Both paints are stored only here, so a stop before this point returns an empty result.
    made.paints_.push_back({picture.Pixels().cacheKey(), size, SRCCOPY, copy.Background(), copied.Pixels()});
    // Keyed by the copy's own pixels: it matches only a source that still shares them, such as the
    // image Take gave for the first paint.
    made.paints_.push_back({copied.Pixels().cacheKey(), size, SRCAND, anded.Background(), anded.Pixels()});
    return made;
}

PreparedPaints::Offering::Offering(PreparedPaints paints) {
    const std::lock_guard<std::mutex> lock(offeredMutex);
    Offered().push_back(std::move(paints));
}

PreparedPaints::Offering::~Offering() {
    // Declared before the lock, so the images are freed after the mutex is released.
    PreparedPaints dropped;
    const std::lock_guard<std::mutex> lock(offeredMutex);
    // The last entry is taken to be this offering's own, so offerings must end in the reverse
    // order of their making.
    dropped = std::move(Offered().back());
    Offered().pop_back();
}

std::optional<QImage> PreparedPaints::Take(const QImage& source, QSize size, RasterOp op, QRgb background) {
    const std::lock_guard<std::mutex> lock(offeredMutex);
    for (PreparedPaints& offered : Offered())
        for (auto paint = offered.paints_.begin(); paint != offered.paints_.end(); ++paint)
            if (paint->sourceKey == source.cacheKey() && paint->size == size && paint->op == op &&
                paint->background == background) {
                QImage pixels = std::move(paint->pixels);
                // Invalidates the loop's iterator, which is why the search returns straight away.
                offered.paints_.erase(paint);
                return pixels;
            }
    return std::nullopt;
}

}  // namespace rt
