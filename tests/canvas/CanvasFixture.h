#pragma once
// A main window on an 800 x 600 pixel screen (12000 x 9000 twips) with every
// canvas paint recorded, message boxes answered, the program's folder a fresh
// temporary one, and a script of actions that run inside the event pump after
// a chosen number of tiled pictures.
#include <gtest/gtest.h>

#include <QImage>
#include <QRect>
#include <QRgb>
#include <QTemporaryDir>
#include <functional>
#include <map>
#include <memory>
#include <string>
#include <vector>

#include "app/vizOdeRodid.h"
#include "runtime/QtWidget.h"

namespace canvastest {

constexpr int kScreenPixelsWide = 800;
constexpr int kScreenPixelsHigh = 600;
constexpr QRgb kTeal = 0x008080;  // the desktop colour, RGB without alpha

struct CanvasPaint {
    QRect target;      // pixels, before clipping
    qint64 sourceKey;  // cacheKey of the painted picture's pixels
};

struct Message {
    std::string text;
    int style;
    std::string title;
};

class CanvasTest : public testing::Test {
protected:
    void SetUp() override;
    void TearDown() override;

    vizOdeRodid& w() { return *window_; }
    rt::PictureBox& canvas() { return window_->Picture3(); }
    const QImage& canvasImage() { return rt::WidgetOf(canvas()).PersistentImage(); }

    // Runs action inside the pump call that follows the n-th tiled picture
    // (counted over all runs of the test, nested ones included).
    void After(int n, std::function<void()> action) { script_[n].push_back(std::move(action)); }

    // Real mouse clicks through the widgets' event handling.
    void ClickCanvas();
    void Click(rt::CommandButton& button);
    void ClickTiling() { Click(w().cmdTiling()); }

    // Which slot's blue copy a paint came from, -1 if none.
    int SlotOf(const CanvasPaint& paint);
    // The finishing pictures among the canvas paints (indices into paints).
    std::vector<size_t> FinishingPaints();

    bool ButtonsEnabled(bool enabled);
    bool InSlotView();
    bool InCanvasView();

    std::string SavedPath() const { return folder_.path().toStdString() + "/Tessaly.bmp"; }
    QString SavedFile() const { return QString::fromStdString(SavedPath()); }
    const QTemporaryDir& folder() const { return folder_; }

    std::vector<CanvasPaint> paints;
    std::vector<Message> messages;
    int tiledPictures = 0;  // pump calls so far
    // Set before a click on Tiling: the canvas is checked at the next paint.
    bool checkBlankAtNextPaint = false;
    std::vector<bool> blankAtFirstPaint;
    // Called at every canvas paint, before it paints.
    std::function<void(const CanvasPaint&)> onCanvasPaint;
    // Called inside every pump call, after the script's actions for it.
    std::function<void()> onPump;

private:
    std::unique_ptr<vizOdeRodid> window_;
    QTemporaryDir folder_;
    std::map<int, std::vector<std::function<void()>>> script_;
};

// True when every pixel of image has colour (alpha ignored).
bool AllOf(const QImage& image, QRgb colour);
// The pixels of image inside rect, as RGB32.
QImage Part(const QImage& image, const QRect& rect);
// Equal RGB pixels and equal sizes (alpha and format ignored).
bool SamePixels(const QImage& a, const QImage& b);

}  // namespace canvastest
