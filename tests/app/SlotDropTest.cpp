// Picture files dropped on a slot's preview or blue copy, and files named on
// the command line: each file into its slot as OK in the dialog puts it there,
// the dialog's message for a file that does not load.
#include <gtest/gtest.h>
#include <sys/wait.h>
#include <signal.h>
#include <unistd.h>

#include <QApplication>
#include <QCursor>
#include <QTemporaryDir>
#include <QTest>
#include <QTimer>
#include <functional>
#include <map>

#include "app/vizOdeRodid.h"
#include "dialog/frmSelImage.h"
#include "runtime/PictureImage.h"
#include "runtime/QtWidget.h"
#include "support/TestSeams.h"
#include "support/Child.h"
#include "support/Drops.h"
#include "support/HeldDecode.h"
#include "support/Stacking.h"
#include "support/TestPictures.h"

namespace {

// Calls onPaint at every paint of the widget it watches.
class PaintWatch : public QObject {
public:
    std::function<void()> onPaint;

protected:
    // Only watches: the base class returns false, so the paint still reaches the widget. An empty
    // onPaint is passed over, since calling an empty std::function throws.
    bool eventFilter(QObject* watched, QEvent* event) override {
        if (event->type() == QEvent::Paint && onPaint) onPaint();
        return QObject::eventFilter(watched, event);
    }
};

bool BusyCursorShown() {
    return QGuiApplication::overrideCursor() && QGuiApplication::overrideCursor()->shape() == Qt::WaitCursor;
}

struct Message {
    std::string text;
    int style;
    std::string title;
};

// Every test starts with all five slots holding the same built-in picture. Tests name what they
// expect by file path; sizes turns that path into the size which ExpectSlots looks for.
struct SlotFiles : testing::Test {
    vizOdeRodid w;
    QTemporaryDir folder;
    std::vector<Message> messages;
    rt::Picture builtIn;
    // Pictures of sizes no other picture has, so a slot's size tells which one it holds.
    std::map<std::string, QSize> sizes;

    void SetUp() override {
        ASSERT_TRUE(folder.isValid());
        rt::SetMessageBoxHandlerForTests([this](const std::string& text, int style, const std::string& title) {
            messages.push_back({text, style, title});
        });
        w.Load();
        builtIn = w.picSrc(0).Picture();
    }

    std::string Picture(const std::string& name, int width, int height) {
        const QString path = folder.filePath(QString::fromStdString(name));
        EXPECT_FALSE(testpics::Write(testpics::Gradient(width, height), path, "BMP").empty());
        sizes[path.toStdString()] = QSize(width, height);
        return path.toStdString();
    }
    // Callers give it a picture's name, but the content is text, so it is the content that makes
    // the load fail. The path gets no entry in sizes, so it must not be passed to ExpectSlots.
    std::string Damaged(const std::string& name) {
        const std::string path = folder.filePath(QString::fromStdString(name)).toStdString();
        QFile file(QString::fromStdString(path));
        EXPECT_TRUE(file.open(QIODevice::WriteOnly));
        file.write("only text, no picture\n");
        return path;
    }

    // Each slot holds the built-in picture (empty path) or the picture of that file, at 0.75.
    void ExpectSlots(const std::vector<std::string>& held) {
        // held needs an entry for each of the five slots. A path in it must be in sizes, as at
        // throws for one that is not: Picture enters its files there, SlowPicture does not.
        for (int i = 0; i < 5; ++i) {
            SCOPED_TRACE("slot " + std::to_string(i));
            if (held[i].empty()) {
                EXPECT_TRUE(w.picSrc(i).Picture().SameObject(builtIn));
                EXPECT_FLOAT_EQ(w.picZoom(i).Width(), 3600);
                continue;
            }
            const QSize size = sizes.at(held[i]);
            // A 40 x 20 file gives a source of 600 x 300 twips and a preview 450 wide. The size
            // tells which file the slot holds, and the pixel that its content was loaded.
            EXPECT_FLOAT_EQ(w.picSrc(i).Width(), size.width() * 15.0f);
            EXPECT_FLOAT_EQ(w.picSrc(i).Height(), size.height() * 15.0f);
            EXPECT_EQ(testpics::PixelAt(w.picSrc(i).Picture().Pixels(), 3, 2),
                      testpics::PixelAt(testpics::Gradient(size.width(), size.height()), 3, 2));
            // Rendered: the preview at 0.75 and the blue copy beside it.
            EXPECT_FLOAT_EQ(w.picZoom(i).Width(), size.width() * 15.0f * 0.75f);
            EXPECT_FLOAT_EQ(w.picCol(i).Left(), w.picZoom(i).Left() + w.picZoom(i).Width());
            EXPECT_TRUE(w.picCol(i).Visible());
        }
    }

    testdrops::Answer DropOn(rt::PictureBox& box, const std::vector<std::string>& files) {
        return testdrops::Drop(rt::WidgetOf(box), testdrops::UriList(files));
    }

    // A progressive photo-sized JPEG, the kind that takes the decoder a while.
    std::string SlowPicture(int width, int height) {
        const std::string path =
            testsupport::WriteProgressiveJpeg(folder.filePath("slow.jpg").toStdString(), width, height);
        EXPECT_FALSE(path.empty());
        return path;
    }
};

TEST_F(SlotFiles, DroppedFilesFillTheSlotAndTheFollowingOnesUpToTheLast) {
    const std::string a = Picture("a.bmp", 40, 20), b = Picture("b.bmp", 44, 24), c = Picture("c.bmp", 48, 28);
    const struct {
        const char* what;
        bool onBlueCopy;
        int slot;
        std::vector<std::string> files;
        std::vector<std::string> held;
        // Front to back, and only the front of the stack is compared. Files are put in one after
        // the other, each lifting its slot, so the last one filled lies foremost: 3, 2, 1 for
        // three files on slot 1.
        std::vector<std::string> topmost;
    } cases[] = {
        {"one file on slot 1's preview", false, 1, {a}, {"", a, "", "", ""}, {"picCol(1)", "picZoom(1)"}},
        {"three on slot 1's blue copy", true, 1, {a, b, c}, {"", a, b, c, ""},
         {"picCol(3)", "picZoom(3)", "picCol(2)", "picZoom(2)", "picCol(1)", "picZoom(1)"}},
        {"three on slot 3: the third is left out", true, 3, {c, b, a}, {"", "", "", c, b},
         {"picCol(4)", "picZoom(4)", "picCol(3)", "picZoom(3)"}},
        {"one on slot 4's blue copy", true, 4, {b}, {"", "", "", "", b}, {"picCol(4)", "picZoom(4)"}},
    };
    // Inside this loop c is the case and hides the file path c, which the table above has already
    // copied.
    for (const auto& c : cases) {
        SCOPED_TRACE(c.what);
        for (int i = 0; i < 5; ++i) w.ShowInSlot(int16_t(i), builtIn);
        rt::PictureBox& target = c.onBlueCopy ? w.picCol(c.slot) : w.picZoom(c.slot);
        const testdrops::Answer answer = DropOn(target, c.files);
        EXPECT_TRUE(answer.enterTaken);
        EXPECT_TRUE(answer.dropTaken);
        EXPECT_EQ(answer.dropAction, Qt::CopyAction);
        ExpectSlots(c.held);
        const std::vector<std::string> order = testwidgets::Stacking(rt::WidgetOf(w));
        EXPECT_EQ(std::vector<std::string>(order.begin(), order.begin() + c.topmost.size()), c.topmost);
        EXPECT_TRUE(messages.empty());
    }
}

TEST_F(SlotFiles, AFileThatDoesNotLoadGivesTheDialogsMessageAndLeavesItsSlot) {
    const std::string a = Picture("a.bmp", 40, 20), c = Picture("c.bmp", 48, 28);
    const std::string damaged = Damaged("damaged.bmp");
    const std::string missing = folder.filePath("missing.jpg").toStdString();
    // A file that fails still uses up its slot: damaged counts for slot 1 and missing for slot 3,
    // and both keep the built-in picture, while c goes to slot 2. Each failure gives its own
    // message, in the order of the files.
    DropOn(w.picZoom(0), {a, damaged, c, missing});
    ExpectSlots({a, "", c, "", ""});
    ASSERT_EQ(messages.size(), 2u);
    EXPECT_EQ(messages[0].text, "[" + damaged + "]を画像として読み込めませんでした。\nBMP、JPEG、GIF のいずれの形式でもありません。");
    EXPECT_EQ(messages[1].text, "[" + missing + "]を画像として読み込めませんでした。\nファイルが見つかりません。");
    for (const Message& m : messages) {
        EXPECT_EQ(m.style, 16);
        EXPECT_EQ(m.title, "Tessaly Dudez");
    }
}

TEST_F(SlotFiles, DropsAreRefusedWhileTheDialogIsOpen) {
    const std::string a = Picture("a.bmp", 40, 20);
    testdrops::Answer answer;
    bool dialogOpen = false;
    // Runs inside the dialog's own loop, which the right press below enters and leaves only when
    // the dialog closes. The drop is therefore made while it is open, and the close lets the press
    // return.
    QTimer::singleShot(0, [&] {
        dialogOpen = SelImage().Get() != nullptr;
        answer = DropOn(w.picZoom(3), {a});
        rt::WidgetOf(*SelImage().Get()).close();
    });
    QTest::mousePress(rt::WidgetOf(&w.picZoom(2)), Qt::RightButton, {}, QPoint(5, 5));
    ASSERT_TRUE(dialogOpen);
    EXPECT_FALSE(answer.enterTaken);
    EXPECT_FALSE(answer.dropTaken);
    QCoreApplication::processEvents();
    ExpectSlots({"", "", "", "", ""});
}

TEST_F(SlotFiles, WhileADroppedFileDecodesTheWindowRepaintsAndTakesEvents) {
    const std::string slow = SlowPicture(2400, 1600), a = Picture("a.bmp", 40, 20);
    sizes[slow] = QSize(2400, 1600);
    testsupport::HeldDecode held(slow);
    bool seenHeld = false, slotKept = false, busyWhileHeld = false, paintedWhileHeld = false;
    PaintWatch paints;
    // Counts only paints that come after the timer has seen the decode held and asked for one, and
    // while it is still held.
    paints.onPaint = [&] { paintedWhileHeld = paintedWhileHeld || (seenHeld && held.Holding()); };
    rt::WidgetOf(w).installEventFilter(&paints);
    // Runs at every turn of whatever event loop is running.
    QTimer turns;
    turns.setInterval(0);
    // DropOn returns only when both files are in, so this timer runs in the event loop the loading
    // keeps going. The first pass with the decode held notes the state and asks for a repaint. A
    // later pass, once the paint has come, lets the decode finish. Releasing at once could end it
    // before any paint.
    QObject::connect(&turns, &QTimer::timeout, [&] {
        if (!seenHeld && held.Holding()) {
            seenHeld = true;
            slotKept = w.picSrc(0).Picture().SameObject(builtIn);
            busyWhileHeld = BusyCursorShown();
            rt::WidgetOf(w).update();
        }
        if (paintedWhileHeld) {
            held.Release();
            turns.stop();
        }
    });
    turns.start();
    DropOn(w.picZoom(0), {slow, a});
    rt::WidgetOf(w).removeEventFilter(&paints);
    EXPECT_TRUE(seenHeld) << "no event was handled while the file decoded";
    EXPECT_TRUE(slotKept);
    EXPECT_TRUE(busyWhileHeld);
    EXPECT_TRUE(paintedWhileHeld);
    EXPECT_FLOAT_EQ(w.picSrc(0).Width(), 2400 * 15.0f);
    EXPECT_FLOAT_EQ(w.picZoom(0).Width(), 2400 * 15.0f * 0.75f);
    EXPECT_FLOAT_EQ(w.picSrc(1).Width(), 40 * 15.0f);
    EXPECT_TRUE(w.picSrc(2).Picture().SameObject(builtIn));
    EXPECT_FALSE(BusyCursorShown());
    EXPECT_TRUE(messages.empty());
}

// A slot's dialog opened while a drop still loads: the file decoding then and the
// rest are left out, the dialog shows without the busy cursor, and what the
// dialog does is what stays.
TEST_F(SlotFiles, ASlotsDialogOpenedWhileFilesLoadLeavesTheRestOut) {
    const std::string a = Picture("a.bmp", 40, 20), b = Picture("b.bmp", 44, 24);
    const std::string slow = SlowPicture(1200, 800);
    testsupport::HeldDecode held(slow);
    // busyOverDialog starts true, the failing value, so that only the timer run inside the dialog
    // can clear it.
    bool opened = false, dialogOpen = false, busyOverDialog = true;
    QTimer turns;
    turns.setInterval(0);
    QObject::connect(&turns, &QTimer::timeout, [&] {
        if (opened || !held.Holding()) return;
        opened = true;
        // Stopped before the press, whose dialog runs a loop of its own in which this timer would
        // go on firing.
        turns.stop();
        QTimer::singleShot(0, [&] {
            dialogOpen = SelImage().Get() != nullptr;
            busyOverDialog = BusyCursorShown();
            rt::WidgetOf(*SelImage().Get()).close();
        });
        QTest::mousePress(rt::WidgetOf(&w.picZoom(4)), Qt::RightButton, {}, QPoint(5, 5));
        // Reached only after the dialog has closed, so slow finishes decoding with its drop
        // already given up, and must still not land in slot 1.
        held.Release();
    });
    turns.start();
    DropOn(w.picCol(0), {a, slow, b});
    ASSERT_TRUE(opened) << "no event was handled while the file decoded";
    EXPECT_TRUE(dialogOpen);
    EXPECT_FALSE(busyOverDialog);
    QCoreApplication::processEvents();
    // a was in slot 0 before slow began to decode, so it stays. slow for slot 1 and b for slot 2
    // are left out, and slot 4 keeps its picture because its dialog was closed without a choice.
    ExpectSlots({a, "", "", "", ""});
    EXPECT_FALSE(BusyCursorShown());
    EXPECT_TRUE(messages.empty());
    // The next drop is taken again.
    EXPECT_TRUE(DropOn(w.picZoom(2), {b}).dropTaken);
    ExpectSlots({a, "", b, "", ""});
}

TEST_F(SlotFiles, CommandLineFilesFillTheSlotsFromTheFirst) {
    const std::string a = Picture("a.bmp", 40, 20), b = Picture("b.bmp", 44, 24), c = Picture("c.bmp", 48, 28);
    const std::string missing = folder.filePath("missing.gif").toStdString();
    // Seven names for five slots: b, missing, a, c and b count for slots 0 to 4, slot 1 keeping
    // the built-in picture, and the last two are left out. The same file may fill more than one
    // slot.
    w.OpenFiles({b, missing, a, c, b, a, c});
    ExpectSlots({b, "", a, c, b});
    ASSERT_EQ(messages.size(), 1u);
    EXPECT_EQ(messages[0].text, "[" + missing + "]を画像として読み込めませんでした。\nファイルが見つかりません。");
}

// The program ends at once, with status 0, when Quit or the close box is used
// while a file named on the command line decodes, and never gets to load it.
TEST_F(SlotFiles, QuitAndTheCloseBoxEndTheProgramWhileACommandLineFileDecodes) {
    const std::string slow = SlowPicture(1200, 800);
    for (const char* how : {"quit", "close"}) {
        SCOPED_TRACE(how);
        // A program of its own, since an end of the process would take the tests with it. It gets
        // the slow file and the way to end as arguments.
        const testsupport::Child child = testsupport::StartChild({TESSALY_END_WHILE_LOADING_CHILD, slow, how});
        ASSERT_GT(child.pid, 0);
        // The bound only turns a program that does not end into a failure.
        const int status = testsupport::WaitForExit(child.pid, 60'000);
        std::string said;
        char chunk[256];
        for (ssize_t n; (n = read(child.out, chunk, sizeof chunk)) > 0;) said.append(chunk, size_t(n));
        close(child.out);
        if (status == -1) kill(child.pid, SIGKILL), testsupport::WaitForExit(child.pid, -1);
        // The exact text: the child said that the decode was held, and nothing after it.
        EXPECT_EQ(said, "holding\n");
        ASSERT_NE(status, -1) << "the program did not end";
        // WEXITSTATUS means something only for a normal exit, so an end by a signal is told apart
        // first.
        EXPECT_TRUE(WIFEXITED(status));
        EXPECT_EQ(WEXITSTATUS(status), 0);
    }
}

TEST_F(SlotFiles, NoFilesChangeNothing) {
    w.OpenFiles({});
    ExpectSlots({"", "", "", "", ""});
    EXPECT_EQ(testwidgets::Stacking(rt::WidgetOf(w))[0], "picCol(4)");
    EXPECT_TRUE(messages.empty());
}

}  // namespace
