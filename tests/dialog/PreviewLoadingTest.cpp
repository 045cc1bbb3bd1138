// Pictures decode off the user-interface thread: a held arrow key decodes only
// what it stops on, OK waits for or reuses the preview, and cancel, the close box
// and the main window's close act at once while a picture is still decoding.
#include <fcntl.h>
#include <sys/stat.h>

#include <QCursor>
#include <QElapsedTimer>
#include <QFile>
#include <QEventLoop>
#include <QGuiApplication>
#include <QTest>
#include <QTimer>
#include <algorithm>
#include <condition_variable>
#include <ctime>
#include <cstdlib>
#include <functional>
#include <mutex>
#include <string>
#include <thread>
#include <vector>

#include "DialogFixture.h"
#include "runtime/PictureImage.h"
#include "runtime/PictureLoader.h"
#include "support/TestSeams.h"
#include "runtime/QtWidget.h"
#include "support/TestPictures.h"

namespace dialogtest {
namespace {

using Strings = std::vector<std::string>;

// Every decode passes here on its worker thread; while closed, decodes wait.
class DecodeGate {
public:
    void Pass(const std::string& path) {
        std::unique_lock<std::mutex> lock(mutex_);
        decoded_.push_back(path);
        arrived_.notify_all();
        opened_.wait(lock, [this] { return open_; });
    }
    void Close() {
        const std::lock_guard<std::mutex> lock(mutex_);
        open_ = false;
    }
    void Open() {
        const std::lock_guard<std::mutex> lock(mutex_);
        open_ = true;
        opened_.notify_all();
    }
    // Blocks until count decodes have begun.
    void AwaitDecodes(size_t count) {
        std::unique_lock<std::mutex> lock(mutex_);
        arrived_.wait(lock, [&] { return decoded_.size() >= count; });
    }
    Strings Decoded() {
        const std::lock_guard<std::mutex> lock(mutex_);
        return decoded_;
    }

private:
    std::mutex mutex_;
    std::condition_variable opened_, arrived_;
    bool open_ = true;
    Strings decoded_;
};

class PaintCounter : public QObject {
public:
    int count = 0;

protected:
    bool eventFilter(QObject* watched, QEvent* event) override {
        if (event->type() == QEvent::Paint) ++count;
        return QObject::eventFilter(watched, event);
    }
};

constexpr int kPictures = 20;

// Picture i of the folder is (10 + i) x 8 pixels, so its width names it.
std::string Name(int i) { return "p" + std::string(i < 10 ? "0" : "") + std::to_string(i) + ".bmp"; }

class PreviewLoadingTest : public DialogTest {
public:
    void SetUp() override {
        DialogTest::SetUp();
        photos = MakeFolder(C + "/photos");
        for (int i = 0; i < kPictures; ++i) WriteBitmap(photos + "/" + Name(i), 10 + i, 8);
        window->DefDir = photos;
        window->bPrev = true;
        rt::SetDecodeHookForTests([this](const std::string& path) { gate.Pass(path); });
    }
    void TearDown() override {
        gate.Open();
        rt::WaitForDecodesForTests();
        rt::SetDecodeHookForTests(nullptr);
        DialogTest::TearDown();
    }

    // Down pressed `presses` times, one every intervalMs, with events handled in between.
    static void HoldDown(QWidget& list, int presses, int intervalMs) {
        QEventLoop loop;
        QTimer repeat;
        int sent = 0;
        QObject::connect(&repeat, &QTimer::timeout, [&] {
            QTest::keyClick(&list, Qt::Key_Down);
            if (++sent == presses) loop.quit();
        });
        repeat.start(intervalMs);
        loop.exec();
    }

    // Handles events until done holds (at most 10 s, so that a fault cannot hang the test).
    static void RunUntil(const std::function<bool()>& done) {
        QElapsedTimer guard;
        guard.start();
        while (!done() && guard.elapsed() < 10'000) QCoreApplication::processEvents(QEventLoop::WaitForMoreEvents);
        EXPECT_TRUE(done());
    }

    // Delivers whatever the decodes that ran have posted.
    static void AfterAllDecodes() {
        rt::WaitForDecodesForTests();
        QCoreApplication::sendPostedEvents();
        QCoreApplication::processEvents();
    }

    int ShownWidth() { return window->picSrc(2).Picture().PixelWidth(); }

    std::string photos;
    DecodeGate gate;
};

TEST_F(PreviewLoadingTest, AHeldKeyDecodesOnlyWhereItStopsAndTheSlotShowsTheRowSelectedNow) {
    InDialog(2, [&](frmSelImage& d) {
        ClickEntry(rt::WidgetOf(d.File1()), 0);
        AwaitPreviews();
        EXPECT_EQ(ShownWidth(), 10);
        // The next row is read ahead.
        AfterAllDecodes();

        // Decodes take long: the last row's is still running at the last press.
        gate.Close();
        HoldDown(rt::WidgetOf(d.File1()), kPictures - 1, 5);
        // The dialog followed every press; the first one showed the row read ahead at once.
        EXPECT_EQ(d.File1().ListIndex(), kPictures - 1);
        EXPECT_EQ(ShownWidth(), 11);
        // The last row's decode starts once the key has stayed put.
        RunUntil([] { return rt::PictureLoader::DecodesRunning() == 1; });
        gate.AwaitDecodes(3);
        gate.Open();
        AwaitPreviews();
        EXPECT_EQ(ShownWidth(), 10 + kPictures - 1);
        AfterAllDecodes();
        // Nothing passed over came afterwards.
        EXPECT_EQ(ShownWidth(), 10 + kPictures - 1);
        EXPECT_EQ(window->picZoom(2).Width(), 330);  // 29 px by 0.75 is 21.75 px: 22 px
    });
    // The row clicked, the one read ahead (where the key went first), the one it stopped on.
    EXPECT_EQ(gate.Decoded(), (Strings{photos + "/" + Name(0), photos + "/" + Name(1),
                                       photos + "/" + Name(kPictures - 1)}));
    EXPECT_TRUE(messages.empty());
}

TEST_F(PreviewLoadingTest, ARowAKeyPassesOnToStartsDecodingAfterAMomentNotAQuarterSecondLater) {
    int runningThen = -1;
    InDialog(2, [&](frmSelImage& d) {
        gate.Close();
        ClickEntry(rt::WidgetOf(d.File1()), 0);  // decodes at once, held at the gate
        QTest::keyClick(rt::WidgetOf(&d.File1()), Qt::Key_Down);  // passes on at once: held back a moment
        ASSERT_EQ(d.File1().ListIndex(), 1);
        // Timers fire in the order they fall due, however late a busy machine runs them:
        // a hold of a moment ends before a quarter-second timer set after it fires.
        QEventLoop loop;
        QTimer::singleShot(250, &loop, [&] {
            runningThen = rt::PictureLoader::DecodesRunning();
            loop.quit();
        });
        loop.exec();
        gate.Open();
        AwaitPreviews();
        EXPECT_EQ(ShownWidth(), 11);
    });
    EXPECT_EQ(runningThen, 2);
    AfterAllDecodes();
    // The two rows, then the row after the one shown, read ahead.
    EXPECT_EQ(gate.Decoded(), (Strings{photos + "/" + Name(0), photos + "/" + Name(1), photos + "/" + Name(2)}));
}

TEST_F(PreviewLoadingTest, OKReusesTheDecodedPreviewAndDecodesAgainOnlyAChangedFile) {
    InDialog(2, [&](frmSelImage& d) {
        ClickEntry(rt::WidgetOf(d.File1()), 3);
        AwaitPreviews();
        const rt::Picture previewed = window->picSrc(2).Picture();
        ASSERT_EQ(previewed.PixelWidth(), 13);
        QTest::mouseClick(rt::WidgetOf(&d.cmdOK()), Qt::LeftButton);
        EXPECT_FALSE(d.Loaded());
        EXPECT_TRUE(window->picSrc(2).Picture().SameObject(previewed));
    });
    AfterAllDecodes();
    // The preview and the row after it, read ahead; OK decoded nothing.
    EXPECT_EQ(gate.Decoded(), (Strings{photos + "/" + Name(3), photos + "/" + Name(4)}));

    InDialog(2, [&](frmSelImage& d) {
        ClickEntry(rt::WidgetOf(d.File1()), 4);
        AwaitPreviews();
        ASSERT_EQ(ShownWidth(), 14);
        WriteBitmap(photos + "/" + Name(4), 50, 8);  // replaced after the preview
        QTest::keyClick(rt::WidgetOf(&d.File1()), Qt::Key_Return);
        EXPECT_FALSE(d.Loaded());
    });
    EXPECT_EQ(ShownWidth(), 50);
    AfterAllDecodes();
    // Again the preview and its read-ahead, then the changed file.
    const Strings decoded = gate.Decoded();
    EXPECT_EQ(decoded.size(), 5u);
    EXPECT_EQ(std::count(decoded.begin(), decoded.end(), photos + "/" + Name(4)), 3);
    EXPECT_EQ(std::count(decoded.begin(), decoded.end(), photos + "/" + Name(5)), 1);
    EXPECT_TRUE(messages.empty());
}

// A file overwritten in place by another picture of the same size: by a plain
// write (a new modification time), or as cp -p copies (the old time set back),
// so that only the change time tells.
struct RewriteCase {
    const char* name;
    bool keepModificationTime;
};

void PrintTo(const RewriteCase& c, std::ostream* os) { *os << c.name; }

class RewrittenFileTest : public PreviewLoadingTest, public testing::WithParamInterface<RewriteCase> {};

timespec CoarseNow() {
    timespec now{};
    clock_gettime(CLOCK_REALTIME_COARSE, &now);
    return now;
}
bool Before(const timespec& a, const timespec& b) { return a.tv_sec < b.tv_sec || (a.tv_sec == b.tv_sec && a.tv_nsec < b.tv_nsec); }

TEST_P(RewrittenFileTest, OKLoadsWhatTheFileHoldsNowNotThePreviewOfItsOldContent) {
    // Named to list first, above the folder's pictures.
    const std::string red = photos + "/0-shown.bmp", blue = photos + "/0-other.bmp";
    ASSERT_FALSE(testpics::Write(testpics::Solid(30, 20, Qt::red).Pixels(), QString::fromStdString(red), "BMP").empty());
    ASSERT_FALSE(testpics::Write(testpics::Solid(30, 20, Qt::blue).Pixels(), QString::fromStdString(blue), "BMP").empty());
    InDialog(2, [&](frmSelImage& d) {
        const std::vector<std::string> names = Entries(rt::WidgetOf(d.File1()));
        const auto row = std::find(names.begin(), names.end(), "0-shown.bmp") - names.begin();
        ClickEntry(rt::WidgetOf(d.File1()), int(row));
        AwaitPreviews();
        ASSERT_EQ(testpics::PixelAt(window->picSrc(2).Picture().Pixels(), 0, 0), 0xFF0000u);

        struct stat before {};
        ASSERT_EQ(stat(red.c_str(), &before), 0);
        // Where file times come from a clock that ticks every few milliseconds, a write in
        // the same tick keeps every time; a person's OK comes ticks later.
        while (!Before(before.st_ctim, CoarseNow())) std::this_thread::yield();
        const QByteArray bytes = [&] {
            QFile file(QString::fromStdString(blue));
            return file.open(QIODevice::ReadOnly) ? file.readAll() : QByteArray();
        }();
        {
            QFile file(QString::fromStdString(red));
            ASSERT_TRUE(file.open(QIODevice::WriteOnly | QIODevice::Truncate));
            ASSERT_EQ(file.write(bytes), bytes.size());
        }
        if (GetParam().keepModificationTime) {
            const timespec times[2] = {before.st_atim, before.st_mtim};
            ASSERT_EQ(utimensat(AT_FDCWD, red.c_str(), times, 0), 0);
        }
        struct stat after {};
        ASSERT_EQ(stat(red.c_str(), &after), 0);
        ASSERT_EQ(after.st_ino, before.st_ino);
        ASSERT_EQ(after.st_size, before.st_size);
        ASSERT_EQ(after.st_mtim.tv_nsec == before.st_mtim.tv_nsec && after.st_mtim.tv_sec == before.st_mtim.tv_sec,
                  GetParam().keepModificationTime);

        QTest::keyClick(rt::WidgetOf(&d.File1()), Qt::Key_Return);
        EXPECT_FALSE(d.Loaded());
    });
    EXPECT_EQ(testpics::PixelAt(window->picSrc(2).Picture().Pixels(), 0, 0), 0x0000FFu);
    AfterAllDecodes();
    // The preview, the row after it read ahead (in either order with the next), and OK's own decode.
    Strings decoded = gate.Decoded();
    std::sort(decoded.begin(), decoded.end());
    EXPECT_EQ(decoded, Strings({photos + "/0-shown.bmp", photos + "/0-shown.bmp", photos + "/" + Name(0)}));
    EXPECT_EQ(gate.Decoded().front(), red);
    EXPECT_TRUE(messages.empty());
}

INSTANTIATE_TEST_SUITE_P(Overwritten, RewrittenFileTest,
                         testing::Values(RewriteCase{"ByAPlainWrite", false}, RewriteCase{"AsCpDashPCopies", true}),
                         [](const testing::TestParamInfo<RewriteCase>& info) { return info.param.name; });

TEST_F(PreviewLoadingTest, OKOnARowStillDecodingWaitsForItWithTheBusyCursorWhileTheDialogRepaints) {
    const rt::Picture before = window->picSrc(2).Picture();
    bool busy = false, stillOpen = false, slotUntouched = false, repainted = false;
    PaintCounter paints;
    InDialog(2, [&](frmSelImage& d) {
        rt::WidgetOf(d).installEventFilter(&paints);
        gate.Close();
        ClickEntry(rt::WidgetOf(d.File1()), 5);
        gate.AwaitDecodes(1);
        // Inside OK's wait: the picture is still decoding.
        QTimer::singleShot(0, [&] {
            const QCursor* cursor = QGuiApplication::overrideCursor();
            busy = cursor && cursor->shape() == Qt::WaitCursor;
            stillOpen = Open(d);
            slotUntouched = window->picSrc(2).Picture().SameObject(before);
            paints.count = 0;
            rt::WidgetOf(d).update();
            QTimer::singleShot(0, [&] {
                repainted = paints.count > 0;
                gate.Open();
            });
        });
        QTest::mouseClick(rt::WidgetOf(&d.cmdOK()), Qt::LeftButton);
        EXPECT_FALSE(d.Loaded());
    });
    EXPECT_TRUE(busy);
    EXPECT_TRUE(stillOpen);
    EXPECT_TRUE(slotUntouched);
    EXPECT_TRUE(repainted);
    EXPECT_EQ(ShownWidth(), 15);
    EXPECT_EQ(window->picZoom(2).Width(), 165);  // 15 px by 0.75 is 11.25 px: 11 px
    EXPECT_EQ(gate.Decoded(), Strings{photos + "/" + Name(5)});
    EXPECT_EQ(QGuiApplication::overrideCursor(), nullptr);
}

TEST_F(PreviewLoadingTest, OKPressedAgainWhileItWaitsClosesTheDialogOnce) {
    int unloads = 0;
    InDialog(2, [&](frmSelImage& d) {
        gate.Close();
        ClickEntry(rt::WidgetOf(d.File1()), 8);
        gate.AwaitDecodes(1);
        QTimer::singleShot(0, [&] {
            QTimer::singleShot(0, [&] { gate.Open(); });
            QTest::keyClick(rt::WidgetOf(&d.File1()), Qt::Key_Return);  // inside the first OK's wait
            unloads += d.Loaded() ? 0 : 1;
        });
        QTest::mouseClick(rt::WidgetOf(&d.cmdOK()), Qt::LeftButton);
        EXPECT_FALSE(d.Loaded());
    });
    EXPECT_EQ(unloads, 1);
    EXPECT_EQ(SelImage().Get(), nullptr);
    EXPECT_EQ(ShownWidth(), 18);
    EXPECT_EQ(gate.Decoded(), Strings{photos + "/" + Name(8)});
    EXPECT_EQ(QGuiApplication::overrideCursor(), nullptr);
}

TEST_F(PreviewLoadingTest, UntickingWhileAPreviewLoadsStillBringsItToTheSlot) {
    InDialog(2, [&](frmSelImage& d) {
        gate.Close();
        ClickEntry(rt::WidgetOf(d.File1()), 9);
        gate.AwaitDecodes(1);
        QTest::mouseClick(rt::WidgetOf(&d.chkPreview()), Qt::LeftButton, Qt::NoModifier,
                          QPoint(7, rt::WidgetOf(d.chkPreview()).height() / 2));
        ASSERT_EQ(d.chkPreview().Value(), 0);
        EXPECT_FALSE(window->bPrev);
        gate.Open();
        AwaitPreviews();
        AfterAllDecodes();
        // The file selected was loaded into the slot; unticking loads nothing and restores nothing.
        EXPECT_EQ(ShownWidth(), 19);
        EXPECT_EQ(window->picZoom(2).Width(), 210);  // 19 px by 0.75 is 14.25 px: 14 px
        EXPECT_TRUE(Open(d));
    });
    EXPECT_EQ(gate.Decoded(), Strings{photos + "/" + Name(9)});
    EXPECT_TRUE(messages.empty());
}

enum class Away { Cancel, CancelDuringOK, CloseBox, CloseBoxDuringOK };

struct AwayCase {
    const char* name;
    Away away;
};

void PrintTo(const AwayCase& c, std::ostream* os) { *os << c.name; }

class LeavingDuringADecodeTest : public PreviewLoadingTest, public testing::WithParamInterface<AwayCase> {};

TEST_P(LeavingDuringADecodeTest, TheSlotIsWhatTheWayOutLeavesAndNothingLateOverwritesIt) {
    const Away away = GetParam().away;
    const rt::Picture old = window->picSrc(2).Picture();
    rt::Picture previewed;
    InDialog(2, [&](frmSelImage& d) {
        ClickEntry(rt::WidgetOf(d.File1()), 6);
        AwaitPreviews();
        previewed = window->picSrc(2).Picture();
        ASSERT_EQ(previewed.PixelWidth(), 16);
        // The row below is read ahead; the one above is decoded when chosen.
        AfterAllDecodes();
        gate.Close();
        QTest::keyClick(rt::WidgetOf(&d.File1()), Qt::Key_Up);
        gate.AwaitDecodes(3);
        auto leave = [&] {
            if (away == Away::Cancel || away == Away::CancelDuringOK)
                QTest::keyClick(rt::WidgetOf(&d.File1()), Qt::Key_Escape);
            else
                rt::WidgetOf(d).close();
        };
        if (away == Away::CancelDuringOK || away == Away::CloseBoxDuringOK) {
            QTimer::singleShot(0, leave);
            QTest::mouseClick(rt::WidgetOf(&d.cmdOK()), Qt::LeftButton);
        } else {
            leave();
        }
        EXPECT_FALSE(d.Loaded());
    });
    EXPECT_EQ(SelImage().Get(), nullptr);
    const rt::Picture expected = away == Away::Cancel || away == Away::CancelDuringOK ? old : previewed;
    EXPECT_TRUE(window->picSrc(2).Picture().SameObject(expected));
    gate.Open();
    AfterAllDecodes();
    EXPECT_TRUE(window->picSrc(2).Picture().SameObject(expected));
    EXPECT_EQ(window->picZoom(2).Width(), float(expected.PixelWidth() * 15 * 3 / 4));
    EXPECT_EQ(QGuiApplication::overrideCursor(), nullptr);
    EXPECT_TRUE(messages.empty());
}

INSTANTIATE_TEST_SUITE_P(Ways, LeavingDuringADecodeTest,
                         testing::Values(AwayCase{"Cancel", Away::Cancel}, AwayCase{"CancelDuringOK", Away::CancelDuringOK},
                                         AwayCase{"CloseBox", Away::CloseBox},
                                         AwayCase{"CloseBoxDuringOK", Away::CloseBoxDuringOK}),
                         [](const testing::TestParamInfo<AwayCase>& info) { return info.param.name; });

TEST_F(PreviewLoadingTest, ClosingTheMainWindowWhileAPictureLoadsEndsTheProgramAtOnce) {
    GTEST_FLAG_SET(death_test_style, "threadsafe");
    EXPECT_EXIT(
        {
            window->bPrev = false;
            InDialog(2, [&](frmSelImage& d) {
                gate.Close();  // the decode never ends
                ClickEntry(rt::WidgetOf(d.File1()), 7);
                QTimer::singleShot(0, [&] { rt::WidgetOf(*window).close(); });
                QTest::mouseClick(rt::WidgetOf(&d.cmdOK()), Qt::LeftButton);
                std::_Exit(3);  // OK returned
            });
            std::_Exit(4);
        },
        testing::ExitedWithCode(0), "");
}

}  // namespace
}  // namespace dialogtest
