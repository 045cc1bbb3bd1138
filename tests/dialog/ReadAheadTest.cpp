// With the preview on, the row after the one shown, in the direction the
// selection last moved, is decoded and rendered in the background: chosen next,
// it shows at once, exactly as if it had been rendered then, and chosen while it
// decodes, that decode goes on as the preview. It is never shown unless chosen,
// at most one is held, a changed file is decoded again, and a change of folder,
// cancel, the close box and unticking the preview drop it. When the user steps
// on faster than photos decode, the row after the one pressed is read ahead of it.
#include <QElapsedTimer>
#include <QImage>
#include <QTest>
#include <algorithm>
#include <condition_variable>
#include <mutex>
#include <set>
#include <string>
#include <vector>

#include "DialogFixture.h"
#include "runtime/ChoiceSettling.h"
#include "runtime/PictureLoader.h"
#include "runtime/QtWidget.h"
#include "support/TestSeams.h"

namespace dialogtest {
namespace {

using Strings = std::vector<std::string>;

// Every decode passes here on its worker; the decodes of held files wait until released.
class Gate {
public:
    void Pass(const std::string& path) {
        std::unique_lock<std::mutex> lock(mutex_);
        decoded_.push_back(path);
        opened_.wait(lock, [&] { return !held_.count(path); });
    }
    void Hold(const std::string& path) {
        const std::lock_guard<std::mutex> lock(mutex_);
        held_.insert(path);
    }
    void Release(const std::string& path) {
        const std::lock_guard<std::mutex> lock(mutex_);
        held_.erase(path);
        opened_.notify_all();
    }
    void ReleaseAll() {
        const std::lock_guard<std::mutex> lock(mutex_);
        held_.clear();
        opened_.notify_all();
    }
    Strings Decoded() {
        const std::lock_guard<std::mutex> lock(mutex_);
        return decoded_;
    }

private:
    std::mutex mutex_;
    std::condition_variable opened_;
    std::set<std::string> held_;
    Strings decoded_;
};

// Photo i of the folder is (10 + i) x 8 pixels, so its width names it; big ones
// are JPEGs 1100 + i wide and 1000 high, so that each decoded one is a pixel
// mapping of its own (its preview and blue copy are not).
std::string Name(int i, bool big = false) {
    std::string name = i < 10 ? "p0" : "p";
    return name.append(std::to_string(i)).append(big ? ".jpg" : ".bmp");
}

void WriteJpeg(const std::string& path, int width, int height) {
    QImage image(width, height, QImage::Format_RGB32);
    for (int y = 0; y < height; ++y)
        for (int x = 0; x < width; ++x) image.setPixel(x, y, qRgb(x % 256, y % 256, (x + y) % 256));
    ASSERT_TRUE(image.save(QString::fromStdString(path), "JPEG", 90));
}

class ReadAheadTest : public DialogTest {
public:
    void SetUp() override {
        DialogTest::SetUp();
        photos = MakeFolder(C + "/photos");
        window->DefDir = photos;
        window->bPrev = true;
        rt::SetDecodeHookForTests([this](const std::string& path) { gate.Pass(path); });
    }
    void TearDown() override {
        gate.ReleaseAll();
        rt::WaitForDecodesForTests();
        rt::SetDecodeHookForTests(nullptr);
        DialogTest::TearDown();
    }

    void MakePhotos(int count, bool makeBig) {
        big = makeBig;
        baseWidth = big ? 1100 : 10;
        for (int i = 0; i < count; ++i) {
            if (big)
                WriteJpeg(Path(i), 1100 + i, 1000);
            else
                WriteBitmap(Path(i), 10 + i, 8);
        }
    }
    std::string Path(int i) const { return photos + "/" + Name(i, big); }

    // Delivers whatever the decodes that ran have posted.
    static void AfterAllDecodes() {
        rt::WaitForDecodesForTests();
        QCoreApplication::sendPostedEvents();
        QCoreApplication::processEvents();
    }

    // Handles events until the photo read ahead is decoded and back (at most 10 s,
    // so that a fault cannot hang the test).
    static void AwaitReadAhead() {
        QElapsedTimer guard;
        guard.start();
        while (rt::PictureLoader::ReadAheadsReady() == 0 && guard.elapsed() < 10'000)
            QCoreApplication::processEvents(QEventLoop::WaitForMoreEvents, 10);
        EXPECT_EQ(rt::PictureLoader::ReadAheadsReady(), 1) << "nothing was read ahead";
    }

    // Handles events until path's decode has begun (at most 10 s).
    void AwaitDecodeOf(const std::string& path) {
        QElapsedTimer guard;
        guard.start();
        const auto begun = [&] {
            const Strings decoded = gate.Decoded();
            return std::find(decoded.begin(), decoded.end(), path) != decoded.end();
        };
        while (!begun() && guard.elapsed() < 10'000) QCoreApplication::processEvents(QEventLoop::AllEvents, 10);
        ASSERT_TRUE(begun()) << path << " was not decoded";
    }

    // Handles events until the last press is long enough ago that the next one is
    // a person's, not a held key's repeat (a busy machine only makes it longer).
    void AtAPersonsPace() {
        while (sincePress.elapsed() < 3 * rt::ChoiceSettling::kSettleMs)
            QCoreApplication::processEvents(QEventLoop::AllEvents, 10);
    }

    // The photo the slot shows, by number; -1 for any other picture.
    int Shown() const {
        const int width = window->picSrc(2).Picture().PixelWidth() - baseWidth;
        return width >= 0 && width < 100 ? width : -1;
    }

    void Press(frmSelImage& d, Qt::Key key) {
        QTest::keyClick(rt::WidgetOf(&d.File1()), key);
        sincePress.start();
    }

    QElapsedTimer sincePress;
    std::string photos;
    bool big = false;
    int baseWidth = 10;
    Gate gate;
};

TEST_F(ReadAheadTest, TheNextRowInTheDirectionOfTravelShowsAtOnceAsIfRenderedThen) {
    MakePhotos(8, false);
    InDialog(2, [&](frmSelImage& d) {
        ClickEntry(rt::WidgetOf(d.File1()), 3);
        AwaitPreviews();
        AwaitReadAhead();
        AfterAllDecodes();
        EXPECT_EQ(Shown(), 3) << "what was read ahead is not shown unless chosen";
        EXPECT_EQ(rt::PictureLoader::ReadAheadsHeld(), 1);

        const struct {
            Qt::Key key;
            int shows;
            bool atOnce;
        } steps[] = {
            {Qt::Key_Down, 4, true},  // read ahead after the click: down the list
            {Qt::Key_Down, 5, true},
            {Qt::Key_Up, 4, false},   // against the direction of travel: 6 was read ahead
            {Qt::Key_Up, 3, true},    // read ahead upwards, since the last step went up
            {Qt::Key_Down, 4, false},
        };
        for (const auto& step : steps) {
            SCOPED_TRACE(testing::Message() << "to photo " << step.shows);
            const int before = Shown();
            const int taken = rt::PreparedPaintsTakenForTests();
            Press(d, step.key);
            // No event handled yet: only a picture at hand can be in the slot already.
            EXPECT_EQ(Shown(), step.atOnce ? step.shows : before);
            EXPECT_EQ(rt::PreparedPaintsTakenForTests(), taken + (step.atOnce ? 2 : 0))
                << "the preview and the blue copy made ahead";
            AwaitPreviews();
            AwaitReadAhead();
            AfterAllDecodes();
            EXPECT_EQ(Shown(), step.shows);
            EXPECT_EQ(rt::PictureLoader::ReadAheadsHeld(), 1);
        }
    });
    EXPECT_EQ(gate.Decoded(),
              (Strings{Path(3), Path(4), Path(5), Path(6), Path(4), Path(3), Path(2), Path(4), Path(5)}))
        << "each row once when chosen or read ahead";
    EXPECT_TRUE(messages.empty());
}

TEST_F(ReadAheadTest, ThePreviewAndBlueCopyMadeAheadAreWhatTheSlotWouldRender) {
    // Big enough for the bands of the smooth stretch and the mapped buffers.
    MakePhotos(2, true);
    InDialog(2, [&](frmSelImage& d) {
        ClickEntry(rt::WidgetOf(d.File1()), 0);
        AwaitPreviews();
        AwaitReadAhead();
        const int taken = rt::PreparedPaintsTakenForTests();
        Press(d, Qt::Key_Down);
        ASSERT_EQ(Shown(), 1);
        EXPECT_EQ(rt::PreparedPaintsTakenForTests(), taken + 2) << "the slot painted them itself";
        // Slot 3 renders the same picture now, as ZoomPic always has.
        window->ShowInSlot(3, window->picSrc(2).Picture());
        EXPECT_EQ(window->picZoom(2).Width(), window->picZoom(3).Width());
        EXPECT_EQ(window->picZoom(2).Height(), window->picZoom(3).Height());
        EXPECT_EQ(rt::WidgetOf(window->picZoom(2)).PersistentImage(), rt::WidgetOf(window->picZoom(3)).PersistentImage());
        EXPECT_EQ(rt::WidgetOf(window->picCol(2)).PersistentImage(), rt::WidgetOf(window->picCol(3)).PersistentImage());
        EXPECT_EQ(window->picCol(2).Left(), window->picZoom(2).Left() + window->picZoom(2).Width());
    });
}

TEST_F(ReadAheadTest, AtMostOnePhotoIsHeldAheadWhileStepping) {
    MakePhotos(6, true);
    InDialog(2, [&](frmSelImage& d) {
        ClickEntry(rt::WidgetOf(d.File1()), 0);
        AwaitPreviews();
        AwaitReadAhead();
        // The slot's photo (also kept for OK) and the one read ahead.
        const int mappings = rt::LivePixelMappingsForTests();
        for (int row = 1; row < 6; ++row) {
            SCOPED_TRACE(testing::Message() << "row " << row);
            Press(d, Qt::Key_Down);
            EXPECT_EQ(Shown(), row);
            if (row < 5) AwaitReadAhead();
            AfterAllDecodes();
            EXPECT_EQ(rt::PictureLoader::ReadAheadsHeld(), row < 5 ? 1 : 0);
            EXPECT_EQ(rt::LivePixelMappingsForTests(), row < 5 ? mappings : mappings - 1);
        }
    });
}

TEST_F(ReadAheadTest, APressOnTheRowStillBeingReadAheadTakesOverItsDecode) {
    MakePhotos(4, false);
    gate.Hold(Path(2));
    InDialog(2, [&](frmSelImage& d) {
        ClickEntry(rt::WidgetOf(d.File1()), 0);
        AwaitPreviews();
        AwaitReadAhead();
        Press(d, Qt::Key_Down);  // row 1 at once; row 2 read ahead, held up
        ASSERT_EQ(Shown(), 1);
        AwaitDecodeOf(Path(2));
        AtAPersonsPace();
        Press(d, Qt::Key_Down);
        EXPECT_EQ(rt::PictureLoader::DecodesRunning(), 1) << "a second decode of the same row";
        EXPECT_EQ(rt::PictureLoader::RequestsOutstanding(), 1);
        EXPECT_EQ(rt::PictureLoader::ReadAheadsHeld(), 0) << "it is the preview now";
        EXPECT_EQ(Shown(), 1);
        gate.ReleaseAll();
        AwaitPreviews();
        EXPECT_EQ(Shown(), 2);
        AwaitReadAhead();
        AfterAllDecodes();
    });
    EXPECT_EQ(gate.Decoded(), (Strings{Path(0), Path(1), Path(2), Path(3)})) << "each row once";
    EXPECT_TRUE(messages.empty());
}

// Decodes slower than the pace of the presses: a press while the photo before
// still decodes does not start a decode the next press would stop too. The row
// after it is read ahead instead, and shows when the user gets there.
TEST_F(ReadAheadTest, APressWhileThePhotoBeforeStillDecodesReadsTheRowAfterAheadOfIt) {
    MakePhotos(8, false);
    gate.Hold(Path(2));
    gate.Hold(Path(4));
    InDialog(2, [&](frmSelImage& d) {
        ClickEntry(rt::WidgetOf(d.File1()), 0);
        AwaitPreviews();
        AwaitReadAhead();
        Press(d, Qt::Key_Down);  // row 1 at once; row 2 read ahead, held up
        AwaitDecodeOf(Path(2));
        AtAPersonsPace();
        Press(d, Qt::Key_Down);  // takes over row 2's decode
        AtAPersonsPace();
        Press(d, Qt::Key_Down);  // row 3, row 2 still decoding
        AwaitDecodeOf(Path(4));
        EXPECT_EQ(rt::PictureLoader::ReadAheadsHeld(), 1);
        EXPECT_EQ(rt::PictureLoader::RequestsOutstanding(), 1) << "row 3 waits";
        // Row 2's decode ends; nothing of it reaches the slot.
        gate.Release(Path(2));
        QElapsedTimer guard;
        guard.start();
        while (rt::PictureLoader::DecodesRunning() > 1 && guard.elapsed() < 10'000)
            QCoreApplication::processEvents(QEventLoop::AllEvents, 10);
        QCoreApplication::sendPostedEvents();
        QCoreApplication::processEvents();
        EXPECT_EQ(rt::PictureLoader::DecodesRunning(), 1) << "row 4 alone";
        EXPECT_EQ(Shown(), 1) << "a row no longer selected reached the slot";
        AtAPersonsPace();
        Press(d, Qt::Key_Down);  // row 4: the read-ahead's decode goes on as the preview
        EXPECT_EQ(rt::PictureLoader::DecodesRunning(), 1);
        EXPECT_EQ(rt::PictureLoader::ReadAheadsHeld(), 0);
        gate.ReleaseAll();
        AwaitPreviews();
        EXPECT_EQ(Shown(), 4);
        AwaitReadAhead();
        AfterAllDecodes();
        EXPECT_EQ(Shown(), 4);
    });
    EXPECT_EQ(gate.Decoded(), (Strings{Path(0), Path(1), Path(2), Path(4), Path(5)}))
        << "row 3, passed over before it could show, is not decoded";
    EXPECT_TRUE(messages.empty());
}

// The user stops on the row that waits: it decodes once the read-ahead is back,
// and the read-ahead shows at once on the next press.
TEST_F(ReadAheadTest, TheRowThatWaitsForTheReadAheadShowsWhenTheUserStopsThere) {
    MakePhotos(6, false);
    gate.Hold(Path(2));
    gate.Hold(Path(4));
    InDialog(2, [&](frmSelImage& d) {
        ClickEntry(rt::WidgetOf(d.File1()), 0);
        AwaitPreviews();
        AwaitReadAhead();
        Press(d, Qt::Key_Down);
        AwaitDecodeOf(Path(2));
        AtAPersonsPace();
        Press(d, Qt::Key_Down);
        AtAPersonsPace();
        Press(d, Qt::Key_Down);  // row 3 waits for row 4
        AwaitDecodeOf(Path(4));
        gate.Release(Path(4));
        AwaitPreviews();
        EXPECT_EQ(Shown(), 3);
        EXPECT_EQ(rt::PictureLoader::ReadAheadsHeld(), 1);
        EXPECT_EQ(rt::PictureLoader::ReadAheadsReady(), 1);
        AtAPersonsPace();
        Press(d, Qt::Key_Down);
        EXPECT_EQ(Shown(), 4) << "the read-ahead shows at once";
        gate.ReleaseAll();
        AwaitPreviews();
        AwaitReadAhead();
        AfterAllDecodes();
    });
    EXPECT_EQ(gate.Decoded(), (Strings{Path(0), Path(1), Path(2), Path(4), Path(3), Path(5)}));
    EXPECT_TRUE(messages.empty());
}

TEST_F(ReadAheadTest, AChangedFileIsDecodedAgainNotShownAsReadAhead) {
    MakePhotos(4, false);
    const struct {
        const char* what;
        bool delivered;  // the read-ahead came back before the file changed
    } cases[] = {{"decoded and back", true}, {"decoded, not yet back", false}};
    for (const auto& c : cases) {
        SCOPED_TRACE(c.what);
        WriteBitmap(Path(1), 11, 8);
        InDialog(2, [&](frmSelImage& d) {
            ClickEntry(rt::WidgetOf(d.File1()), 0);
            AwaitPreviews();
            rt::WaitForDecodesForTests();
            if (c.delivered) AfterAllDecodes();
            WriteBitmap(Path(1), 60, 8);
            Press(d, Qt::Key_Down);
            EXPECT_EQ(Shown(), 0);
            AwaitPreviews();
            AfterAllDecodes();
            EXPECT_EQ(window->picSrc(2).Picture().PixelWidth(), 60);
        });
    }
}

TEST_F(ReadAheadTest, APreviewArrivingAfterUntickingReadsNothingAhead) {
    MakePhotos(3, false);
    gate.Hold(Path(0));
    InDialog(2, [&](frmSelImage& d) {
        ClickEntry(rt::WidgetOf(d.File1()), 0);
        d.chkPreview().SetValue(0);
        gate.ReleaseAll();
        AwaitPreviews();
        AfterAllDecodes();
        EXPECT_EQ(Shown(), 0) << "selected while the box was checked";
        EXPECT_EQ(rt::PictureLoader::ReadAheadsHeld(), 0);
    });
    EXPECT_EQ(gate.Decoded(), Strings{Path(0)});
}

enum class Drop { FolderChange, Cancel, CloseBox, Untick };

struct DropCase {
    const char* name;
    Drop drop;
    bool stillDecoding;
};

void PrintTo(const DropCase& c, std::ostream* os) { *os << c.name; }

class ReadAheadDropTest : public ReadAheadTest, public testing::WithParamInterface<DropCase> {};

TEST_P(ReadAheadDropTest, IsDroppedAtOnceAndNeverShown) {
    const DropCase& c = GetParam();
    MakePhotos(3, true);
    const std::string elsewhere = MakeFolder(C + "/elsewhere");
    const rt::Picture old = window->picSrc(2).Picture();
    if (c.stillDecoding) gate.Hold(Path(1));
    InDialog(2, [&](frmSelImage& d) {
        ClickEntry(rt::WidgetOf(d.File1()), 0);
        AwaitPreviews();
        if (!c.stillDecoding) AfterAllDecodes();
        ASSERT_EQ(rt::PictureLoader::ReadAheadsHeld(), 1);
        const int mappings = rt::LivePixelMappingsForTests();
        switch (c.drop) {
        case Drop::FolderChange: ASSERT_TRUE(d.Dir1().SetPath(elsewhere)); break;
        case Drop::Cancel: Press(d, Qt::Key_Escape); break;
        case Drop::CloseBox: rt::WidgetOf(d).close(); break;
        case Drop::Untick: d.chkPreview().SetValue(0); break;
        }
        EXPECT_EQ(rt::PictureLoader::ReadAheadsHeld(), 0);
        if (!c.stillDecoding && (c.drop == Drop::FolderChange || c.drop == Drop::Untick)) {
            EXPECT_EQ(rt::LivePixelMappingsForTests(), mappings - 1) << "its picture is gone";
        }
        gate.ReleaseAll();
        AfterAllDecodes();
        EXPECT_EQ(rt::PictureLoader::ReadAheadsHeld(), 0);
    });
    gate.ReleaseAll();
    AfterAllDecodes();
    if (c.drop == Drop::Cancel)
        EXPECT_TRUE(window->picSrc(2).Picture().SameObject(old));
    else
        EXPECT_EQ(Shown(), 0) << "the read-ahead reached the slot";
    EXPECT_EQ(rt::PictureLoader::ReadAheadsHeld(), 0);
    EXPECT_TRUE(messages.empty());
}

INSTANTIATE_TEST_SUITE_P(
    Ways, ReadAheadDropTest,
    testing::Values(DropCase{"FolderChange", Drop::FolderChange, false}, DropCase{"Cancel", Drop::Cancel, false},
                    DropCase{"CloseBox", Drop::CloseBox, false}, DropCase{"Untick", Drop::Untick, false},
                    DropCase{"FolderChangeWhileDecoding", Drop::FolderChange, true},
                    DropCase{"CancelWhileDecoding", Drop::Cancel, true},
                    DropCase{"CloseBoxWhileDecoding", Drop::CloseBox, true},
                    DropCase{"UntickWhileDecoding", Drop::Untick, true}),
    [](const testing::TestParamInfo<DropCase>& info) { return std::string(info.param.name); });

}  // namespace
}  // namespace dialogtest
