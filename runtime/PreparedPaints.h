#pragma once
// Paints made ahead of time for one picture (a photo read ahead), handed to the
// persistent images that are asked for exactly them. A persistent image takes a
// prepared paint only when it is blank and the paint covers all of it, with the
// same source pixels, size, raster operation and background: what it would
// have painted itself, made by the same code on another thread.
#include <QImage>
#include <QSize>
#include <optional>
#include <stop_token>
#include <vector>

#include "runtime/PaintsAhead.h"
#include "runtime/Picture.h"
#include "runtime/RasterOp.h"

namespace rt {

class PreparedPaints {
public:
    // What a worker needs of recipe: the screen's measures and the colours,
    // taken on the user-interface thread, which alone may ask for them.
    struct Recipe {
        PaintsAhead paints;  // its colours resolved
        double twipsPerPixelX = 15;
        double twipsPerPixelY = 15;
    };
    static Recipe Resolved(const PaintsAhead& paints);

    // Makes the recipe's paints for picture, on any thread. Once stop is requested
    // it makes no more of them, and what it made is dropped.
    static PreparedPaints Make(const Picture& picture, const Recipe& recipe, const std::stop_token& stop = {});

    bool Empty() const { return paints_.empty(); }

    // While an Offering lives, persistent images may take its paints; each is
    // taken once, and what was not taken is dropped with the offering. User-
    // interface thread only.
    class Offering {
    public:
        explicit Offering(PreparedPaints paints);
        ~Offering();
        Offering(const Offering&) = delete;
        Offering& operator=(const Offering&) = delete;
    };

    // The paint of source over a blank image of size with op and background, if
    // one is offered; it is no longer offered after.
    static std::optional<QImage> Take(const QImage& source, QSize size, RasterOp op, QRgb background);

private:
    struct Paint {
        qint64 sourceKey;
        QSize size;
        RasterOp op;
        QRgb background;
        QImage pixels;
    };
    std::vector<Paint> paints_;
};

}  // namespace rt
