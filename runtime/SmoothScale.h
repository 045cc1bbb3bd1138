#pragma once
// Smooth stretching of big opaque pictures on several cores. QPainter already
// computes only the part of a stretched picture that lands on the image; a
// stretch over a whole 4K screen is still 8 million bilinear samples, too many
// for one core within a display frame. The target is cut into bands of rows,
// each drawn by its own painter on one of the band workers; every row is
// sampled as the one painter would sample it.
#include <QImage>
#include <QRect>

namespace rt {

// Draws source stretched smoothly into rect (pixels of target, may reach outside
// it), replacing what was there. False, having drawn nothing, when one thread
// would do (a small area, a single core) or for what it does not handle (a
// source with alpha, a target other than Format_RGB32): the caller then paints
// as usual.
bool DrawSmoothScaled(QImage& target, const QRect& rect, const QImage& source);

// How many threads a draw of this many pixels may use: up to half the cores this
// process may run on, one per quarter of a million pixels.
int SmoothScaleThreads(qint64 pixels);

}  // namespace rt
