// The image selection dialog, driven from inside its modal loop.
#include <QCoreApplication>
#include <QDir>
#include <QGuiApplication>
#include <QPointer>
#include <QTest>
#include <sys/stat.h>

#include "DialogFixture.h"
#include "runtime/App.h"
#include "runtime/Drives.h"
#include "runtime/MsgBox.h"
#include "runtime/PictureFiles.h"
#include "runtime/PictureImage.h"
#include "runtime/Twips.h"
#include "support/TestSeams.h"
#include "runtime/QtWidget.h"

namespace dialogtest {
namespace {

using Strings = std::vector<std::string>;
// The order is the one the file list shows, and tests rely on it: a.bmp is row 0, b.jpg row 1, and
// Key_Down from a.bmp reaches b.jpg. PHOTO.JPG stands last, so the order ignores case; by byte
// value a capital P would come before a.
const Strings kAppPictures = {"a.bmp", "b.jpg", "PHOTO.JPG"};

// Finds the row by exact name, case included. A missing name is recorded as a failure and row 0 is
// returned so that the caller can go on; later failures in the same test may then only follow from
// acting on the wrong row.
int Row(const rt::FileListBox& list, const std::string& name) {
    for (int i = 0; i < list.ListCount(); ++i)
        if (list.List(i) == name) return i;
    ADD_FAILURE() << name << " is not listed";
    return 0;
}

// Entries are compared as full paths, so callers pass app + "/sub" and not just "sub". A missing
// folder is handled as in Row: a recorded failure, then row 0.
int DirRow(const rt::DirListBox& list, const std::string& path) {
    for (int i = 0; i < list.ListCount(); ++i)
        if (list.List(i) == path) return i;
    ADD_FAILURE() << path << " is not in the folder list";
    return 0;
}

// Builds the complete expected text, so the comparisons with it cover the whole message and the
// drive it names.
std::string NotReady(const std::string& drive) { return "ドライブ" + drive + ":の準備ができていません。"; }

// ---- Opening ----

struct OpeningCase {
    // Counted from 0, while the caption counts from 1: slot 2 is titled "画像 3の選択".
    int slot;
    Box box;
    const char* caption;
};

// GoogleTest finds PrintTo by the argument's type, so it has to stand in the same namespace as the
// struct. Without it a failing case would be shown as raw bytes, which include a pointer.
void PrintTo(const OpeningCase& c, std::ostream* os) { *os << "slot " << c.slot; }

class OpeningTest : public DialogTest, public testing::WithParamInterface<OpeningCase> {};

TEST_P(OpeningTest, TitledWithTheSlotNumberAtThePreviewsCornerOnTheScreen) {
    const OpeningCase c = GetParam();
    // Read before the dialog opens, so the position is checked against where the preview stood at
    // that moment. The values are twips and are turned into pixels for the comparison.
    const float left = window->picZoom(c.slot).Left(), top = window->picZoom(c.slot).Top();
    InDialog(c.slot, [&](frmSelImage& dialog) {
        EXPECT_EQ(dialog.Caption(), c.caption);
        EXPECT_EQ(rt::WidgetOf(dialog).pos(), QPoint(rt::ToPixels(left), rt::ToPixels(top)));
        // At 15 twips per pixel, 5595 / 15 = 373 and 3570 / 15 = 238, both without a remainder.
        EXPECT_EQ(rt::WidgetOf(dialog).size(), QSize(373, 238));  // 5595 x 3570 twips
        EXPECT_TRUE(rt::WidgetOf(dialog).isVisible());
        EXPECT_EQ(rt::WidgetOf(dialog).windowModality(), Qt::ApplicationModal);
        EXPECT_EQ(dialog.PicIndex, c.slot);
        // Asks for the very same picture object, which is stricter than equal pixels. The cancel
        // test below expects this same identity when the slot gets its picture back.
        EXPECT_TRUE(dialog.OldPic.SameObject(window->picSrc(c.slot).Picture()));
        // The slot came to the front before the dialog opened.
        EXPECT_EQ(rt::WidgetOf(*window).children().back(), rt::WidgetOf(&window->picCol(c.slot)));
    }, c.box);
}

// Both Box values must lead to the same dialog state. Slot 0 catches a caption that shows the
// index itself instead of the index plus one.
INSTANTIATE_TEST_SUITE_P(Slots, OpeningTest,
                         testing::Values(OpeningCase{2, Box::BlueCopy, "画像 3の選択"},
                                         OpeningCase{0, Box::Preview, "画像 1の選択"},
                                         OpeningCase{4, Box::Preview, "画像 5の選択"}));

TEST_F(DialogTest, ControlsStandWhereDesignedInTabOrder) {
    InDialog(2, [&](frmSelImage& d) {
        struct Place {
            const char* name;
            QWidget* control;
            float left, top, width, height;
        };
        // Matched by index with the designed table below, so a control added here needs its row
        // there at the same position.
        const Place places[] = {
            {"Drive1", rt::WidgetOf(&d.Drive1()), d.Drive1().Left(), d.Drive1().Top(), d.Drive1().Width(),
             d.Drive1().Height()},
            {"Dir1", rt::WidgetOf(&d.Dir1()), d.Dir1().Left(), d.Dir1().Top(), d.Dir1().Width(), d.Dir1().Height()},
            {"File1", rt::WidgetOf(&d.File1()), d.File1().Left(), d.File1().Top(), d.File1().Width(),
             d.File1().Height()},
            {"chkPreview", rt::WidgetOf(&d.chkPreview()), d.chkPreview().Left(), d.chkPreview().Top(),
             d.chkPreview().Width(), d.chkPreview().Height()},
            {"cmdOK", rt::WidgetOf(&d.cmdOK()), d.cmdOK().Left(), d.cmdOK().Top(), d.cmdOK().Width(),
             d.cmdOK().Height()},
            {"cmdNG", rt::WidgetOf(&d.cmdNG()), d.cmdNG().Left(), d.cmdNG().Top(), d.cmdNG().Width(),
             d.cmdNG().Height()},
        };
        // Twips as designed; each is a whole number of pixels at 15 twips per pixel.
        const float designed[][4] = {{120, 120, 2475, 300},   {120, 540, 2415, 2400},  {2700, 120, 2775, 2790},
                                     {180, 3120, 1575, 255},  {3000, 3120, 1035, 315}, {4200, 3120, 1275, 315}};
        for (size_t i = 0; i < std::size(places); ++i) {
            // The four checks below are the same lines for each control, so the trace is what
            // tells which one failed.
            SCOPED_TRACE(places[i].name);
            // Comparing floats for equality works here because the designed values are whole
            // numbers that a float holds exactly.
            EXPECT_EQ(places[i].left, designed[i][0]);
            EXPECT_EQ(places[i].top, designed[i][1]);
            EXPECT_EQ(places[i].width, designed[i][2]);
            EXPECT_EQ(places[i].height, designed[i][3]);
        }
        // Tab goes through the controls in this order.
        std::vector<QWidget*> tabStops;
        // Qt links the widgets of a window in a ring, so the walk starts after the dialog and ends
        // on coming round to it. The ring also holds widgets that Tab skips; the filter drops
        // those without a Tab focus policy and those hidden within the dialog.
        for (QWidget* w = rt::WidgetOf(d).nextInFocusChain(); w != rt::WidgetOf(&d); w = w->nextInFocusChain())
            if ((w->focusPolicy() & Qt::TabFocus) && w->isVisibleTo(rt::WidgetOf(&d))) tabStops.push_back(w);
        const std::vector<QWidget*> designedOrder = {rt::WidgetOf(&d.Drive1()), rt::WidgetOf(&d.Dir1()),
                                                     rt::WidgetOf(&d.File1()),  rt::WidgetOf(&d.chkPreview()),
                                                     rt::WidgetOf(&d.cmdOK()),  rt::WidgetOf(&d.cmdNG())};
        EXPECT_EQ(tabStops, designedOrder);
        // The focus starts on the first stop of the order above. The Enter case of
        // NothingSelectedTest depends on this, as it sends its key to whatever has the focus.
        EXPECT_EQ(rt::WidgetOf(d).focusWidget(), rt::WidgetOf(&d.Drive1()));
        EXPECT_EQ(d.chkPreview().Caption(), "プレビュー");
        EXPECT_EQ(d.cmdOK().Caption(), "&OK");
        EXPECT_EQ(d.cmdNG().Caption(), "キャンセル(&C)");
        EXPECT_EQ(d.File1().Pattern(), "*.bmp;*.jpg;*.jpeg;*.gif");
        EXPECT_EQ(d.chkPreview().Value(), 0);
    });
}

TEST_F(DialogTest, FirstOpeningShowsTheProgramsFolderAndRemembersIt) {
    // With a folder already remembered, the dialog could open there and the checks below would no
    // longer be about the program's folder.
    ASSERT_TRUE(window->DefDir.empty());
    // A QPointer turns null when its widget is destroyed, so it can be examined after the dialog
    // is gone, where a plain pointer would dangle.
    QPointer<QWidget> first;
    InDialog(2, [&](frmSelImage& d) {
        first = rt::WidgetOf(&d);
        EXPECT_EQ(d.Drive1().Drive(), A);
        EXPECT_EQ(d.Dir1().Path(), app);
        EXPECT_EQ(d.File1().Path(), app);
        EXPECT_EQ(Entries(rt::WidgetOf(d.File1())), kAppPictures);
        EXPECT_EQ(d.File1().ListIndex(), -1);
        // The folder is remembered as soon as the dialog shows it, before anything is chosen or
        // confirmed.
        EXPECT_EQ(window->DefDir, app);
        // Leaves a selection behind, so that the -1 in the second opening shows a fresh list and
        // not one that was never touched.
        ClickEntry(rt::WidgetOf(d.File1()), 0);
    });
    EXPECT_EQ(window->DefDir, app);
    // Unloading discarded the dialog; the next opening makes a new one.
    EXPECT_TRUE(first.isNull());
    EXPECT_EQ(SelImage().Get(), nullptr);
    // Another slot than before, so a caption left over from the first opening would show up too.
    InDialog(3, [&](frmSelImage& d) {
        EXPECT_EQ(d.Caption(), "画像 4の選択");
        EXPECT_EQ(d.Dir1().Path(), app);
        EXPECT_EQ(d.File1().ListIndex(), -1);
    });
    EXPECT_TRUE(messages.empty());
}

// Where the dialog opens, whatever the remembered folder and the program's folder.
struct FolderCase {
    const char* name;
    // These are functions and not strings because the cases are built when the tests are
    // registered, before a fixture exists. Each one gets the running test and forms its paths from
    // that.
    std::function<std::string(DialogTest&)> defDir;  // before opening
    std::function<std::string(DialogTest&)> appPath;
    std::function<std::string(DialogTest&)> shown;  // folder list and file list
    std::function<std::string(DialogTest&)> drive;
    // Compared after the dialog has closed, so it covers what the opening leaves behind for the
    // rest of the process.
    std::function<std::string(DialogTest&)> currentDriveAfter;
};

void PrintTo(const FolderCase& c, std::ostream* os) { *os << c.name; }

class OpeningFolderTest : public DialogTest, public testing::WithParamInterface<FolderCase> {};

TEST_P(OpeningFolderTest, OpensOnAFolderThatExists) {
    const FolderCase& c = GetParam();
    // Called once and before the opening, because some cases do work here: RememberedDeleted
    // creates its folder and removes it again, and RememberedOnADriveNotReady creates one.
    window->DefDir = c.defDir(*this);
    rt::App::SetPathForTests(c.appPath(*this));
    const std::string shown = c.shown(*this);
    InDialog(1, [&](frmSelImage& d) {
        EXPECT_EQ(d.Drive1().Drive(), c.drive(*this));
        EXPECT_EQ(d.Dir1().Path(), shown);
        EXPECT_EQ(d.File1().Path(), shown);
        // DefDir must name the folder really shown. Where the remembered folder could not be used,
        // it has been replaced by now, not only when the dialog closes.
        EXPECT_EQ(window->DefDir, shown);
    });
    EXPECT_EQ(window->DefDir, shown);
    EXPECT_EQ(rt::CurrentDrive(), c.currentDriveAfter(*this));
    EXPECT_TRUE(messages.empty());
}

// Together the cases give an order of choice: the remembered folder if it can be used, otherwise
// the program's folder, and if that is missing as well, t.work. None of these steps may show a
// message.
INSTANTIATE_TEST_SUITE_P(
    Folders, OpeningFolderTest,
    testing::Values(
        FolderCase{"Remembered", [](DialogTest& t) { return t.app + "/sub"; }, [](DialogTest& t) { return t.app; },
                   [](DialogTest& t) { return t.app + "/sub"; }, [](DialogTest& t) { return t.A; },
                   [](DialogTest& t) { return t.A; }},
        FolderCase{"RememberedDeleted",
                   [](DialogTest& t) {
                       // Creating and then removing the folder gives a path that was valid once,
                       // as when a remembered folder is deleted between two openings.
                       const std::string gone = MakeFolder(t.A + "/gone");
                       QDir(QString::fromStdString(gone)).removeRecursively();
                       return gone;
                   },
                   [](DialogTest& t) { return t.app; }, [](DialogTest& t) { return t.app; },
                   [](DialogTest& t) { return t.A; }, [](DialogTest& t) { return t.A; }},
        // Our choice: the remembered folder, not the other drive's current folder (its root).
        FolderCase{"RememberedOnAnotherDrive", [](DialogTest& t) { return t.C + "/pics"; },
                   [](DialogTest& t) { return t.app; }, [](DialogTest& t) { return t.C + "/pics"; },
                   [](DialogTest& t) { return t.C; }, [](DialogTest& t) { return t.C; }},
        FolderCase{"RememberedOnADriveNotReady", [](DialogTest& t) { return MakeFolder(t.B + "/pics"); },
                   [](DialogTest& t) { return t.app; }, [](DialogTest& t) { return t.app; },
                   [](DialogTest& t) { return t.A; }, [](DialogTest& t) { return t.A; }},
        FolderCase{"ProgramsFolderMissing", [](DialogTest&) { return std::string(); },
                   [](DialogTest& t) { return t.A + "/no such folder"; }, [](DialogTest& t) { return t.work; },
                   [](DialogTest& t) { return t.A; }, [](DialogTest& t) { return t.A; }}),
    [](const testing::TestParamInfo<FolderCase>& info) { return info.param.name; });

// ---- Preview, OK and cancel ----

TEST_F(DialogTest, PreviewOffLeavesTheSlotAloneUntilOK) {
    const rt::Picture before = window->picSrc(2).Picture();
    InDialog(2, [&](frmSelImage& d) {
        ClickEntry(rt::WidgetOf(d.File1()), Row(d.File1(), "b.jpg"));
        // From b.jpg in row 1 up to a.bmp in row 0. The selection has now changed once by mouse
        // and once by key, and neither may load anything while preview is off.
        QTest::keyClick(rt::WidgetOf(&d.File1()), Qt::Key_Up);
        EXPECT_EQ(d.File1().List(d.File1().ListIndex()), "a.bmp");
        EXPECT_TRUE(window->picSrc(2).Picture().SameObject(before));
        EXPECT_EQ(window->picZoom(2).Width(), 3600);
        QTest::mouseClick(rt::WidgetOf(&d.cmdOK()), Qt::LeftButton);
        EXPECT_FALSE(d.Loaded());
    });
    // The pixels are those of a.bmp, the file selected last, and not of b.jpg, which was clicked
    // first.
    EXPECT_EQ(window->picSrc(2).Picture().Pixels(), BitmapPixels(40, 20));
    EXPECT_EQ(window->picZoom(2).Width(), 450);  // 40 px = 600 twips, by 0.75
    // 20 px = 300 twips, and 300 by 0.75 is 225.
    EXPECT_EQ(window->picZoom(2).Height(), 225);
    // picCol touches the right edge of the preview, so it has to move along when the preview
    // shrinks from 3600 to 450.
    EXPECT_EQ(window->picCol(2).Left(), window->picZoom(2).Left() + window->picZoom(2).Width());
    EXPECT_FALSE(window->bPrev);
    EXPECT_TRUE(messages.empty());
}

TEST_F(DialogTest, PreviewOnLoadsEachSelectionCancelRestoresAndTheCloseBoxKeeps) {
    window->bPrev = true;
    const rt::Picture builtIn = window->picSrc(2).Picture();
    InDialog(2, [&](frmSelImage& d) {
        ClickEntry(rt::WidgetOf(d.File1()), Row(d.File1(), "a.bmp"));
        // The picture is read only after this wait. Without it the checks could run before the
        // preview has been loaded.
        AwaitPreviews();
        EXPECT_EQ(window->picSrc(2).Picture().Pixels(), BitmapPixels(40, 20));
        EXPECT_EQ(window->picZoom(2).Width(), 450);
        QTest::keyClick(rt::WidgetOf(&d.File1()), Qt::Key_Down);  // b.jpg
        AwaitPreviews();
        EXPECT_EQ(window->picSrc(2).Picture().Pixels(), BitmapPixels(60, 30));
        // 60 px = 900 twips, by 0.75.
        EXPECT_EQ(window->picZoom(2).Width(), 675);
        QTest::keyClick(rt::WidgetOf(&d.File1()), Qt::Key_Escape);  // cancel
        EXPECT_FALSE(d.Loaded());
    });
    // Two previews were loaded in between, yet cancel brings back the picture from before the
    // opening, not the first preview.
    EXPECT_TRUE(window->picSrc(2).Picture().SameObject(builtIn));
    // The size has to go back together with the picture; otherwise the built-in picture would
    // stand in a preview still sized for b.jpg.
    EXPECT_EQ(window->picZoom(2).Width(), 3600);
    EXPECT_EQ(window->picZoom(2).Height(), 2700);
    EXPECT_EQ(window->picCol(2).Width(), 3600);

    InDialog(2, [&](frmSelImage& d) {
        // Cancel undoes the picture but not the preview setting, so the box is checked again in
        // the new dialog.
        EXPECT_EQ(d.chkPreview().Value(), 1);
        ClickEntry(rt::WidgetOf(d.File1()), Row(d.File1(), "PHOTO.JPG"));
        AwaitPreviews();
        // Unlike cancel, closing the window this way keeps the previewed picture in the slot, as
        // the checks after the loop show.
        rt::WidgetOf(d).close();  // the close box
        EXPECT_FALSE(d.Loaded());
    });
    EXPECT_EQ(window->picSrc(2).Picture().Pixels(), BitmapPixels(24, 16));
    // 24 px = 360 twips, by 0.75.
    EXPECT_EQ(window->picZoom(2).Width(), 270);
    EXPECT_TRUE(window->bPrev);
    EXPECT_EQ(SelImage().Get(), nullptr);
    EXPECT_TRUE(messages.empty());
}

TEST_F(DialogTest, RememberedPreviewChecksTheBoxAndLoadsNothing) {
    window->bPrev = true;
    const rt::Picture before = window->picSrc(2).Picture();
    InDialog(2, [&](frmSelImage& d) {
        EXPECT_EQ(d.chkPreview().Value(), 1);
        // Value() is the runtime control's state and checkState() that of the Qt widget; the two
        // must agree after the box was set by the program and not by a click.
        EXPECT_EQ(rt::WidgetOf(d.chkPreview()).checkState(), Qt::Checked);
        // Setting the box while opening must neither flip the remembered choice nor act like a
        // user's click that loads a picture.
        EXPECT_TRUE(window->bPrev);
        EXPECT_TRUE(window->picSrc(2).Picture().SameObject(before));
        EXPECT_EQ(window->picZoom(2).Width(), 3600);
    });
    EXPECT_TRUE(messages.empty());
}

struct CheckCase {
    const char* name;
    const char* selected;  // nullptr: no file selected
    int row;               // where the list shows it
    int width, height;     // its picture
};

void PrintTo(const CheckCase& c, std::ostream* os) { *os << c.name; }

class CheckingTheBoxTest : public DialogTest, public testing::WithParamInterface<CheckCase> {};

TEST_P(CheckingTheBoxTest, PreviewsTheSelectionAtOnceOrOnlyRecordsTheChoice) {
    const CheckCase c = GetParam();
    const rt::Picture before = window->picSrc(1).Picture();
    InDialog(1, [&](frmSelImage& d) {
        if (c.selected) {
            // Row 0 is also what Row returns for a missing name, but that has then been recorded
            // as a failure. ASSERT leaves only this lambda, so the checks after InDialog still
            // run.
            ASSERT_EQ(Row(d.File1(), c.selected), c.row);
            ClickEntry(rt::WidgetOf(d.File1()), c.row);
        }
        // Selecting alone has changed nothing yet, so a picture found after the next click comes
        // from checking the box.
        EXPECT_TRUE(window->picSrc(1).Picture().SameObject(before));
        // The click is placed near the left edge at half height, on the check mark. By default
        // QTest clicks the widget's centre, which can lie outside the part of a check box that
        // reacts to the mouse.
        QTest::mouseClick(rt::WidgetOf(&d.chkPreview()), Qt::LeftButton, Qt::NoModifier,
                          QPoint(7, rt::WidgetOf(d.chkPreview()).height() / 2));
        AwaitPreviews();
        EXPECT_EQ(d.chkPreview().Value(), 1);
        EXPECT_TRUE(window->bPrev);
        if (c.selected) {
            EXPECT_EQ(window->picSrc(1).Picture().Pixels(), BitmapPixels(c.width, c.height));
            // Pixels to twips, then by 0.75: 60 * 15 * 3 / 4 = 675. The multiplications come first
            // because 3 / 4 alone is 0 in integer arithmetic.
            EXPECT_EQ(window->picZoom(1).Width(), float(c.width * 15 * 3 / 4));
        } else {
            EXPECT_TRUE(window->picSrc(1).Picture().SameObject(before));
        }
        // Unchecking loads nothing and restores nothing.
        const rt::Picture shown = window->picSrc(1).Picture();
        QTest::mouseClick(rt::WidgetOf(&d.chkPreview()), Qt::LeftButton, Qt::NoModifier,
                          QPoint(7, rt::WidgetOf(d.chkPreview()).height() / 2));
        EXPECT_EQ(d.chkPreview().Value(), 0);
        EXPECT_FALSE(window->bPrev);
        EXPECT_TRUE(window->picSrc(1).Picture().SameObject(shown));
    });
    EXPECT_TRUE(messages.empty());
}

INSTANTIATE_TEST_SUITE_P(Selection, CheckingTheBoxTest,
                         testing::Values(CheckCase{"WithASelection", "b.jpg", 1, 60, 30},
                                         CheckCase{"WithTheFirstRowSelected", "a.bmp", 0, 40, 20},
                                         CheckCase{"WithoutASelection", nullptr, -1, 0, 0}),
                         [](const testing::TestParamInfo<CheckCase>& info) { return info.param.name; });

enum class OpenBy { DoubleClick, Enter };

class MovingFoldersTest : public DialogTest, public testing::WithParamInterface<OpenBy> {};

TEST_P(MovingFoldersTest, ListsTheNewFolderWithNothingSelectedAndLoadsNothing) {
    // Preview is on so that a load caused by changing the folder would be seen in the slot.
    window->bPrev = true;
    InDialog(2, [&](frmSelImage& d) {
        ClickEntry(rt::WidgetOf(d.File1()), Row(d.File1(), "a.bmp"));
        AwaitPreviews();
        const rt::Picture previewed = window->picSrc(2).Picture();
        // Makes sure that the preview of a.bmp has arrived. Otherwise the comparisons with
        // previewed below would prove nothing.
        ASSERT_EQ(previewed.PixelWidth(), 40);

        const int sub = DirRow(d.Dir1(), app + "/sub");
        if (GetParam() == OpenBy::DoubleClick) {
            DoubleClickEntry(rt::WidgetOf(d.Dir1()), sub);
        } else {
            // This only moves the highlight; the folder is opened by the key that follows.
            rt::WidgetOf(d.Dir1()).setCurrentRow(sub);
            QTest::keyClick(rt::WidgetOf(&d.Dir1()), Qt::Key_Return);
        }
        EXPECT_TRUE(Open(d));  // Enter opened the folder, it did not press OK
        EXPECT_EQ(d.Dir1().Path(), app + "/sub");
        EXPECT_EQ(d.File1().Path(), app + "/sub");
        EXPECT_EQ(Entries(rt::WidgetOf(d.File1())), Strings{"c.gif"});
        EXPECT_EQ(d.File1().ListIndex(), -1);
        EXPECT_EQ(window->DefDir, app + "/sub");
        EXPECT_TRUE(window->picSrc(2).Picture().SameObject(previewed));

        // Back up the chain to the drive's root.
        DoubleClickEntry(rt::WidgetOf(d.Dir1()), DirRow(d.Dir1(), A));
        EXPECT_EQ(d.Dir1().Path(), A);
        EXPECT_EQ(window->DefDir, A);
        EXPECT_TRUE(window->picSrc(2).Picture().SameObject(previewed));
    });
    EXPECT_EQ(window->DefDir, A);
}

INSTANTIATE_TEST_SUITE_P(Ways, MovingFoldersTest, testing::Values(OpenBy::DoubleClick, OpenBy::Enter),
                         [](const testing::TestParamInfo<OpenBy>& info) {
                             return info.param == OpenBy::DoubleClick ? "DoubleClick" : "Enter";
                         });

TEST_F(DialogTest, DoubleClickingAFileOnlySelectsIt) {
    InDialog(2, [&](frmSelImage& d) {
        DoubleClickEntry(rt::WidgetOf(d.File1()), Row(d.File1(), "b.jpg"));
        EXPECT_TRUE(Open(d));
        EXPECT_EQ(d.File1().List(d.File1().ListIndex()), "b.jpg");
        // 3600 is the preview's width before a file is loaded, so the double click did not load
        // b.jpg either.
        EXPECT_EQ(window->picZoom(2).Width(), 3600);
    });
}

// ---- Drives ----

struct DriveCase {
    const char* name;
    Qt::Key key;  // pressed in the drive list, which shows A, B, C
    // A function because the expected text contains the drive's path, which is known only to the
    // running test.
    std::function<std::vector<Message>(DialogTest&)> messages;
    std::function<std::string(DialogTest&)> drive;
    std::function<std::string(DialogTest&)> folder;
};

void PrintTo(const DriveCase& c, std::ostream* os) { *os << c.name; }

class ChoosingADriveTest : public DialogTest, public testing::WithParamInterface<DriveCase> {};

TEST_P(ChoosingADriveTest, MovesTheListsOrSaysTheDriveIsNotReady) {
    const DriveCase& c = GetParam();
    InDialog(2, [&](frmSelImage& d) {
        ASSERT_EQ(d.Dir1().Path(), app);
        // One key press in the closed list changes the drive at once: Down takes the next entry,
        // End the last.
        QTest::keyClick(rt::WidgetOf(&d.Drive1()), c.key);
        EXPECT_EQ(messages, c.messages(*this));
        EXPECT_EQ(d.Drive1().Drive(), c.drive(*this));
        // Checked apart from Drive(), because after a refused drive both the value and the text
        // the user sees have to be back on the old one.
        EXPECT_EQ(rt::WidgetOf(d.Drive1()).currentText().toStdString(), c.drive(*this));
        EXPECT_EQ(d.Dir1().Path(), c.folder(*this));
        EXPECT_EQ(d.File1().Path(), c.folder(*this));
        EXPECT_EQ(window->DefDir, c.folder(*this));
        EXPECT_TRUE(Open(d));
    });
    EXPECT_EQ(rt::CurrentDrive(), c.drive(*this));
}

INSTANTIATE_TEST_SUITE_P(
    Drives, ChoosingADriveTest,
    testing::Values(
        // Back on A, whose current folder is where the run started, not the folder shown before.
        DriveCase{"NotReady", Qt::Key_Down,
                  [](DialogTest& t) { return std::vector<Message>{{NotReady(t.B), 16, "Tessaly Dudez"}}; },
                  [](DialogTest& t) { return t.A; }, [](DialogTest& t) { return t.work; }},
        DriveCase{"Ready", Qt::Key_End, [](DialogTest&) { return std::vector<Message>{}; },
                  [](DialogTest& t) { return t.C; }, [](DialogTest& t) { return t.C; }}),
    [](const testing::TestParamInfo<DriveCase>& info) { return info.param.name; });

// The chosen drive fails and the old one is put back, which counts as another change of drive.
// With the old drive's folder removed, that fails as well. The expected result is two messages in
// the order of the failures and then a stop, not an endless exchange between the two drives.
TEST_F(DialogTest, ARestoredDriveThatFailsTooEndsTheChainAfterTwoMessages) {
    InDialog(2, [&](frmSelImage& d) {
        ASSERT_EQ(d.Dir1().Path(), app);
        // A's medium goes away while its folder is shown.
        ASSERT_TRUE(QDir(QString::fromStdString(A)).removeRecursively());
        QTest::keyClick(rt::WidgetOf(&d.Drive1()), Qt::Key_Down);
        EXPECT_EQ(messages, (std::vector<Message>{{NotReady(B), 16, "Tessaly Dudez"}, {NotReady(A), 16, "Tessaly Dudez"}}));
        EXPECT_EQ(d.Drive1().Drive(), A);
        // The folder list keeps its last path although that folder no longer exists; the dialog
        // stays usable.
        EXPECT_EQ(d.Dir1().Path(), app);
        EXPECT_TRUE(Open(d));
    });
}

// ---- Files ----

TEST_F(DialogTest, ListsPictureFilesWhateverTheCaseOfTheirExtension) {
    // The pattern names the extensions in lower case, so listing PHOTO.JPG needs a match that
    // ignores case. Loading it then checks that the path is built from the name exactly as listed.
    InDialog(0, [&](frmSelImage& d) {
        const Strings listed = Entries(rt::WidgetOf(d.File1()));
        EXPECT_EQ(listed, kAppPictures);
        ClickEntry(rt::WidgetOf(d.File1()), Row(d.File1(), "PHOTO.JPG"));
        QTest::mouseClick(rt::WidgetOf(&d.cmdOK()), Qt::LeftButton);
    });
    EXPECT_EQ(window->picSrc(0).Picture().Pixels(), BitmapPixels(24, 16));
}

TEST_F(DialogTest, AJapaneseNameWithSpacesIsListedAndLoaded) {
    // The folder and the file both have Japanese characters and spaces, so the path has to survive
    // the way into the Qt lists and back to the loader unchanged.
    const std::string folder = MakeFolder(C + "/写真 フォルダ");
    WriteBitmap(folder + "/日本 の 写真.bmp", 33, 21);
    window->DefDir = folder;
    InDialog(3, [&](frmSelImage& d) {
        EXPECT_EQ(d.Dir1().Path(), folder);
        ASSERT_EQ(Entries(rt::WidgetOf(d.File1())), Strings{"日本 の 写真.bmp"});
        ClickEntry(rt::WidgetOf(d.File1()), 0);
        QTest::keyClick(rt::WidgetOf(&d.File1()), Qt::Key_Return);  // Enter presses OK
        EXPECT_FALSE(d.Loaded());
    });
    EXPECT_EQ(window->picSrc(3).Picture().Pixels(), BitmapPixels(33, 21));
    EXPECT_EQ(window->DefDir, folder);
    EXPECT_TRUE(messages.empty());
}

struct BadFileCase {
    const char* name;
    const char* file;
    std::function<void(const std::string& path)> spoil;  // after the file was listed
    bool preview;  // or OK
};

void PrintTo(const BadFileCase& c, std::ostream* os) { *os << c.name; }

class BadFileTest : public DialogTest, public testing::WithParamInterface<BadFileCase> {};

TEST_P(BadFileTest, SaysWhyAndKeepsTheSlotAndTheDialog) {
    const BadFileCase& c = GetParam();
    // Written before the dialog opens so that the file list contains it. It is spoilt only later,
    // inside the dialog.
    const std::string path = WriteBitmap(app + "/" + c.file, 20, 20);
    window->bPrev = c.preview;
    const rt::Picture before = window->picSrc(2).Picture();
    std::string reason;
    // Starts as true so that the check below also fails if the handler is never called.
    bool busyDuringMessage = true;
    // Takes over the recording of messages for this test, because the state of the cursor has to
    // be read at the moment the message appears.
    rt::SetMessageBoxHandlerForTests([&](const std::string& text, int style, const std::string& title) {
        messages.push_back({text, style, title});
        // overrideCursor() is null when no override cursor is set, so the busy cursor must be gone
        // before the message and not just after it.
        busyDuringMessage = QGuiApplication::overrideCursor() != nullptr;
    });
    InDialog(2, [&](frmSelImage& d) {
        c.spoil(path);
        try {
            // Loads the spoilt file directly to learn the reason the runtime gives. The message is
            // then compared with that text, so the test does not fix its wording.
            rt::LoadPicture(path).Value();
            ADD_FAILURE() << "the spoilt file loads";
        } catch (const rt::RuntimeError& error) {
            reason = error.what();
        }
        ClickEntry(rt::WidgetOf(d.File1()), Row(d.File1(), c.file));
        AwaitPreviews();
        // With preview on, the selection has already brought the message. With preview off,
        // selecting must stay silent, and only OK tries to load.
        if (!c.preview) {
            EXPECT_TRUE(messages.empty());
            QTest::mouseClick(rt::WidgetOf(&d.cmdOK()), Qt::LeftButton);
        }
        // ASSERT and not EXPECT, because the next line reads the first element, which must not
        // happen on an empty vector.
        ASSERT_EQ(messages.size(), 1u);
        EXPECT_EQ(messages[0], (Message{"[" + path + "]を画像として読み込めませんでした。\n" + reason, 16, "Tessaly Dudez"}));
        EXPECT_FALSE(busyDuringMessage);
        EXPECT_TRUE(Open(d));
        EXPECT_TRUE(window->picSrc(2).Picture().SameObject(before));
        EXPECT_EQ(window->picZoom(2).Width(), 3600);
        // The dialog goes on working.
        ClickEntry(rt::WidgetOf(d.File1()), Row(d.File1(), "a.bmp"));
        AwaitPreviews();
        QTest::mouseClick(rt::WidgetOf(&d.cmdOK()), Qt::LeftButton);
        EXPECT_FALSE(d.Loaded());
    });
    // With an empty reason the comparison above would accept a message that explains nothing.
    EXPECT_FALSE(reason.empty());
    // These are the pixels of a.bmp, so after the failure the same dialog could still load a file
    // and close.
    EXPECT_EQ(window->picSrc(2).Picture().Pixels(), BitmapPixels(40, 20));
    EXPECT_EQ(QGuiApplication::overrideCursor(), nullptr);
}

// The name keeps its picture extension, so only the content can tell that it is no picture.
void NotAPicture(const std::string& path) { WriteBytes(path, "this is text, not a picture"); }
void Truncated(const std::string& path) {
    QFile file(QString::fromStdString(path));
    // ReadWrite keeps the content; opening a QFile with WriteOnly alone would empty it before the
    // resize.
    ASSERT_TRUE(file.open(QIODevice::ReadWrite));
    // A BMP begins with a 14-byte file header followed by the information header, commonly 40
    // bytes. Cutting at 30 leaves the first whole and the second incomplete.
    file.resize(30);  // in the middle of the header
}
// The list was filled earlier and still shows the name, so the click selects a file that is gone.
void Deleted(const std::string& path) { ASSERT_TRUE(QFile::remove(QString::fromStdString(path))); }

// Each kind of damage runs once through the preview and once through OK, since both ways of
// loading must report it alike.
INSTANTIATE_TEST_SUITE_P(Files, BadFileTest,
                         testing::Values(BadFileCase{"NotAPictureInPreview", "bad.jpg", NotAPicture, true},
                                         BadFileCase{"NotAPictureOnOK", "bad.jpg", NotAPicture, false},
                                         BadFileCase{"TruncatedInPreview", "cut.bmp", Truncated, true},
                                         BadFileCase{"TruncatedOnOK", "cut.bmp", Truncated, false},
                                         BadFileCase{"DeletedInPreview", "gone.gif", Deleted, true},
                                         BadFileCase{"DeletedOnOK", "gone.gif", Deleted, false}),
                         [](const testing::TestParamInfo<BadFileCase>& info) { return info.param.name; });

enum class Commit { Click, Enter };

class NothingSelectedTest : public DialogTest, public testing::WithParamInterface<Commit> {};

TEST_P(NothingSelectedTest, OKDoesNothingAndTheDialogStaysOpen) {
    const rt::Picture before = window->picSrc(2).Picture();
    InDialog(2, [&](frmSelImage& d) {
        if (GetParam() == Commit::Click) {
            QTest::mouseClick(rt::WidgetOf(&d.cmdOK()), Qt::LeftButton);
        } else {
            QTest::keyClick(rt::WidgetOf(d).focusWidget(), Qt::Key_Return);  // at once, on the drive list
        }
        EXPECT_TRUE(Open(d));
        EXPECT_TRUE(messages.empty());
        EXPECT_TRUE(window->picSrc(2).Picture().SameObject(before));
        // The dialog is still open after the refused OK, so this also shows that cancel still
        // works then.
        QTest::mouseClick(rt::WidgetOf(&d.cmdNG()), Qt::LeftButton);
        EXPECT_FALSE(d.Loaded());
    });
    EXPECT_TRUE(window->picSrc(2).Picture().SameObject(before));
}

INSTANTIATE_TEST_SUITE_P(Ways, NothingSelectedTest, testing::Values(Commit::Click, Commit::Enter),
                         [](const testing::TestParamInfo<Commit>& info) {
                             return info.param == Commit::Click ? "Click" : "Enter";
                         });

TEST_F(DialogTest, ListsOnlyRegularFilesAndOpensNoneOfTheOthers) {
    const std::string folder = MakeFolder(C + "/odd");
    // A folder with a picture's extension: the name matches the pattern, but it belongs in the
    // folder list.
    MakeFolder(folder + "/photo.jpg");
    // Opening a pipe for reading normally blocks until something writes to it, so a dialog that
    // tried to load this entry could hang the test.
    ASSERT_EQ(::mkfifo((folder + "/x.bmp").c_str(), 0644), 0);
    // The first link leads to the pipe and the second to nothing, so judging the link without its
    // target would list both.
    ASSERT_TRUE(QFile::link(QString::fromStdString(folder + "/x.bmp"), QString::fromStdString(folder + "/y.gif")));
    ASSERT_TRUE(QFile::link(QString::fromStdString(folder + "/none"), QString::fromStdString(folder + "/z.jpg")));
    WriteBitmap(folder + "/real.bmp", 10, 10);
    window->DefDir = folder;
    // With preview on, the click on real.bmp must load it, which shows that the one regular file
    // is still handled as usual.
    window->bPrev = true;
    InDialog(2, [&](frmSelImage& d) {
        EXPECT_EQ(Entries(rt::WidgetOf(d.File1())), Strings{"real.bmp"});
        // The folder is the only subfolder, and subfolders come after the chain of parent folders,
        // so it is the last entry.
        EXPECT_EQ(DirRow(d.Dir1(), folder + "/photo.jpg"), d.Dir1().ListCount() - 1);
        ClickEntry(rt::WidgetOf(d.File1()), 0);
        AwaitPreviews();
        EXPECT_EQ(window->picSrc(2).Picture().PixelWidth(), 10);
    });
    EXPECT_TRUE(messages.empty());
}

}  // namespace
}  // namespace dialogtest
