#pragma once
// Captions keep the desktop's font; where one would not fit its control, every
// caption of the window takes the design's size instead, or smaller, down to a
// size still read comfortably.
class QWidget;

namespace rt {

class CaptionFitting {
public:
    // Sets the font of every button and check box in window.
    void Fit(QWidget& window);

private:
    // A fit is under way: the fonts it sets do not start another.
    bool fitting_ = false;
};

}  // namespace rt
