// The random tiling: the five blue copies scattered over the full-screen canvas,
// pass after pass, until the canvas is clicked or 200 passes are done.
#include <cmath>

#include "app/vizOdeRodid.h"
#include "canvas/IntegerHalf.h"
#include "runtime/DoEvents.h"
#include "runtime/KeyCodes.h"
#include "runtime/PictureFiles.h"
#include "runtime/Random.h"

namespace {
constexpr int16_t kPasses = 200;
}

void vizOdeRodid::cmdTiling_Click() {
    StopLoadingFiles();
    for (int i = 0; i <= 4; ++i) picCol(i).SetVisible(false);
    // A click during a run's last round comes from inside that run's pump: starting a
    // second run there would nest one loop in another for every click, without limit.
    // The running loop starts afresh instead; the new run's first steps are taken
    // here, before any more input is handled, so a click queued behind this one
    // finds the buttons disabled.
    if (bRunning) {
        ClearCanvasForARun();
        bRestart = true;
        return;
    }
    TilePic();
}

void vizOdeRodid::TilePic() {
    bRunning = true;
    ClearCanvasForARun();
    do {
        bRestart = false;
        rt::rtcRandomize();
        TilePasses();
    } while (bRestart);
    bRunning = false;
}

// A run's first steps: no stop request, the slots hidden, the buttons disabled,
// the canvas blank and shown.
void vizOdeRodid::ClearCanvasForARun() {
    bStop = false;
    for (int k = 0; k <= 4; ++k) {
        picZoom(k).SetVisible(false);
        picCol(k).SetVisible(false);
    }
    SetButtonsEnabled(false);
    Picture3().SetPicture(rt::LoadPicture());
    Picture3().SetVisible(true);
}

// The passes of one run; they end early on a stop request or when the run is to start afresh.
void vizOdeRodid::TilePasses() {
    for (int16_t pass = 1; pass <= kPasses; ++pass) {
        for (int16_t j = 0; j <= 4; ++j) {
            const float r1 = rt::rtcRandomNext();
            const float W = picCol(j).Width();
            const float X = float(double(r1) * lScrWidth - IntegerHalf(W));
            const float r2 = rt::rtcRandomNext();
            const float H = picCol(j).Height();
            const float Y = float(double(r2) * lScrHeight - IntegerHalf(H));
            const float r3 = rt::rtcRandomNext();
            const float s = float(std::floor(double(r3) * 10) / 10 + 0.4);
            Picture3().PaintPicture(picCol(j).Image(), X, Y, W * s, H * s, rt::SRCCOPY);
            rt::rtcDoEvents();
            if (bRestart) return;
        }
        if (bStop) {
            // The finishing picture: the last slot's copy at its own size, centred.
            const float W4 = picCol(4).Width();
            const float H4 = picCol(4).Height();
            Picture3().PaintPicture(picCol(4).Image(), float(IntegerHalf(double(lScrWidth) - W4)),
                                    float(IntegerHalf(double(lScrHeight) - H4)), W4, H4, rt::SRCCOPY);
            return;
        }
    }
}

void vizOdeRodid::Picture3_Click() {
    bStop = true;
    SetButtonsEnabled(true);
}

// Enter or Space on the canvas, which Tab reaches while it is shown, is a click on it.
void vizOdeRodid::Picture3_KeyDown(int16_t& KeyCode, int16_t Shift) {
    if ((KeyCode != rt::vbKeyReturn && KeyCode != rt::vbKeySpace) || Shift != 0) return;
    KeyCode = 0;
    Picture3_Click();
}
