// A held arrow key in the selection dialog, preview on: sixteen Down presses,
// 30 ms apart, over sixteen 24-megapixel photos. The figure is the time from the
// last press until the slot shows the last photo, against one synchronous
// preview of that photo (LoadPicture, the slot's picture, ZoomPic).
#include <QApplication>
#include <QDir>
#include <QEventLoop>
#include <QFile>
#include <QKeyEvent>
#include <QTimer>
#include <cstdio>
#include <mutex>
#include <stdexcept>
#include <string>
#include <vector>

#include "app/vizOdeRodid.h"
#include "bench/BenchCommon.h"
#include "bench/Events.h"
#include "bench/Inputs.h"
#include "dialog/frmSelImage.h"
#include "runtime/PictureFiles.h"
#include "runtime/PictureLoader.h"
#include "support/TestSeams.h"
#include "runtime/QtWidget.h"

namespace bench {
namespace {

constexpr int kPhotos = 16;
constexpr int kPressGapMs = 30;
constexpr int kRuns = 5;

// Sixteen names for the benchmark's 24-megapixel photos (hard links, each decoded anew).
std::string HeldKeyFolder(const std::string& inputs) {
    const std::string folder = inputs + "/held-key-16";
    QDir().mkpath(QString::fromStdString(folder));
    for (int i = 0; i < kPhotos; ++i) {
        const std::string name = folder + "/photo-" + std::to_string(100 + i) + ".jpg";
        if (QFile::exists(QString::fromStdString(name))) continue;
        const std::string source = PhotoPath(inputs, 24, i % 6);
        if (!QFile::link(QString::fromStdString(source), QString::fromStdString(name)) &&
            !QFile::copy(QString::fromStdString(source), QString::fromStdString(name)))
            throw std::runtime_error("cannot make " + name);
    }
    return folder;
}

void PressDown(QWidget& list) {
    QKeyEvent press(QEvent::KeyPress, Qt::Key_Down, Qt::NoModifier);
    QKeyEvent release(QEvent::KeyRelease, Qt::Key_Down, Qt::NoModifier);
    QCoreApplication::sendEvent(&list, &press);
    QCoreApplication::sendEvent(&list, &release);
}

// Handles events until no preview is outstanding; the slot then shows what it will show.
void AwaitPreview() {
    while (rt::PictureLoader::RequestsOutstanding() > 0) QCoreApplication::processEvents(QEventLoop::WaitForMoreEvents);
}

}  // namespace

void HeldKey(const std::string& inputs) {
    const std::string folder = HeldKeyFolder(inputs);
    std::mutex decodedMutex;
    int decoded = 0;
    rt::SetDecodeHookForTests([&](const std::string&) {
        const std::lock_guard<std::mutex> lock(decodedMutex);
        ++decoded;
    });

    vizOdeRodid w;
    w.Load();
    w.DefDir = folder;
    w.bPrev = true;
    const int16_t slot = 2;
    std::vector<double> held, single;
    std::string failure;
    for (int r = -1; r < kRuns && failure.empty(); ++r) {  // the first round warms caches and is dropped
        // Each round in a dialog of its own, which has decoded nothing yet.
        QTimer::singleShot(0, [&] {
            frmSelImage* d = SelImage().Get();
            if (!d) {
                failure = "the dialog did not open";
                return;
            }
            rt::FileListBox& list = d->File1();
            const std::string last = folder + "/" + list.List(kPhotos - 1);
            // From no selection and the built-in picture in the slot.
            w.picSrc(slot).SetPicture(w.picSrc(0).Picture());
            w.ZoomPic(0.75f, slot);
            {
                const std::lock_guard<std::mutex> lock(decodedMutex);
                decoded = 0;
            }
            double lastPress = 0;
            QEventLoop presses;
            QTimer repeat;
            int sent = 0;
            QObject::connect(&repeat, &QTimer::timeout, [&] {
                lastPress = NowMs();
                PressDown(rt::WidgetOf(list));
                if (++sent < kPhotos) return;
                repeat.stop();
                presses.quit();
            });
            repeat.start(kPressGapMs);
            presses.exec();
            AwaitPreview();
            const double shown = NowMs();
            if (list.ListIndex() != kPhotos - 1 || w.picSrc(slot).Picture().PixelWidth() != 6000) {
                failure = "the slot does not show the last photo";
                d->Unload();
                return;
            }
            // Superseded decodes end before anything else is timed.
            rt::WaitForDecodesForTests();
            QCoreApplication::sendPostedEvents();
            int decodes = 0;
            {
                const std::lock_guard<std::mutex> lock(decodedMutex);
                decodes = decoded;
            }
            d->Unload();

            // The same photo as one preview used to be: decoded and rendered on this thread.
            w.picSrc(slot).SetPicture(w.picSrc(0).Picture());
            w.ZoomPic(0.75f, slot);
            const double t0 = NowMs();
            w.picSrc(slot).SetPicture(rt::LoadPicture(last).Value());
            w.ZoomPic(0.75f, slot);
            const double t1 = NowMs();
            if (r < 0) return;
            held.push_back(shown - lastPress);
            single.push_back(t1 - t0);
            std::fprintf(stderr, "held key round %d: %.1f ms after the last press, %d decodes; one preview %.1f ms\n",
                         r + 1, shown - lastPress, decodes, t1 - t0);
        });
        Click(rt::WidgetOf(w.picZoom(slot)), Qt::RightButton);
        QCoreApplication::sendPostedEvents(nullptr, QEvent::DeferredDelete);
    }
    rt::SetDecodeHookForTests(nullptr);
    if (!failure.empty()) throw std::runtime_error(failure);
    EmitMs("held key: 16 presses, last photo shown", Median(held), Median(single), 1.5);
}

}  // namespace bench
