/*
 * Gives each dialog test a temporary tree of three drives with a few pictures, a loaded main
 * window and a record of the message boxes shown. SetUp points the runtime at that tree before it
 * loads the window, and TearDown puts the real volumes back after the window is gone. In between,
 * InDialog opens the modal dialog by a right click and runs the test's steps inside it, where the
 * click and preview helpers are used.
 */
#include "DialogFixture.h"

#include <QDir>
#include <QElapsedTimer>
#include <QEvent>
#include <QFile>
#include <QTest>
#include <QTimer>
#include <ostream>

#include "runtime/App.h"
#include "runtime/Drives.h"
#include "runtime/MsgBox.h"
#include "runtime/PictureLoader.h"
#include "support/TestSeams.h"
#include "runtime/QtWidget.h"
#include "support/TestPictures.h"

namespace dialogtest {

void PrintTo(const Message& m, std::ostream* os) { *os << "{\"" << m.text << "\", " << m.style << ", \"" << m.title << "\"}"; }

std::string MakeFolder(const std::string& path) {
    EXPECT_TRUE(QDir().mkpath(QString::fromStdString(path))) << path;
    return path;
}

QImage BitmapPixels(int width, int height) { return testpics::Gradient(width, height); }

std::string WriteBitmap(const std::string& path, int width, int height) {
    // BMP is requested whatever the extension, so b.jpg and c.gif in SetUp are written as bitmaps
    // too.
    const std::string written = testpics::Write(BitmapPixels(width, height), QString::fromStdString(path), "BMP");
    EXPECT_EQ(written, path);
    return path;
}

std::string WriteBytes(const std::string& path, const std::string& bytes) {
    QFile file(QString::fromStdString(path));
    EXPECT_TRUE(file.open(QIODevice::WriteOnly)) << path;
    file.write(bytes.data(), qint64(bytes.size()));
    return path;
}

void ClickEntry(QListWidget& list, int row, Qt::KeyboardModifiers modifiers) {
    const QRect place = list.visualItemRect(list.item(row));
    // A click outside the viewport would miss the entry. The assertion leaves only this helper;
    // the calling test carries on.
    ASSERT_TRUE(list.viewport()->rect().contains(place.center())) << "entry " << row << " not in view";
    QTest::mouseClick(list.viewport(), Qt::LeftButton, modifiers, place.center());
}

void DoubleClickEntry(QListWidget& list, int row) {
    const QRect place = list.visualItemRect(list.item(row));
    QTest::mouseClick(list.viewport(), Qt::LeftButton, Qt::NoModifier, place.center());
    QTest::mouseDClick(list.viewport(), Qt::LeftButton, Qt::NoModifier, place.center());
}

// Returns at once when no request is outstanding, so call it after the step that starts a preview.
void AwaitPreviews() {
    QElapsedTimer guard;  // a preview that never comes must not hang the test
    guard.start();
    while (rt::PictureLoader::RequestsOutstanding() > 0 && guard.elapsed() < 10'000)
        QCoreApplication::processEvents(QEventLoop::WaitForMoreEvents);
    EXPECT_EQ(rt::PictureLoader::RequestsOutstanding(), 0) << "a preview did not arrive";
}

std::vector<std::string> Entries(const QListWidget& list) {
    std::vector<std::string> entries;
    for (int i = 0; i < list.count(); ++i) entries.push_back(list.item(i)->text().toStdString());
    return entries;
}

void DialogTest::SetUp() {
    ASSERT_TRUE(temp.isValid());
    root = temp.path().toStdString();
    A = MakeFolder(root + "/A");
    B = MakeFolder(root + "/B");
    C = MakeFolder(root + "/C");
    work = MakeFolder(A + "/work");
    app = MakeFolder(A + "/app");
    MakeFolder(app + "/sub");
    MakeFolder(C + "/pics");
    WriteBitmap(app + "/a.bmp", 40, 20);
    WriteBitmap(app + "/b.jpg", 60, 30);
    WriteBitmap(app + "/PHOTO.JPG", 24, 16);
    WriteBytes(app + "/notes.txt", "not a picture");
    WriteBitmap(app + "/sub/c.gif", 30, 10);
    WriteBitmap(C + "/pics/p.bmp", 12, 8);

    rt::SetVolumesForTests({{A, true}, {B, false}, {C, true}}, work);
    rt::App::SetPathForTests(app);
    // The handler captures this fixture, so TearDown has to clear it before the fixture is
    // destroyed.
    rt::SetMessageBoxHandlerForTests(
        [this](const std::string& text, int style, const std::string& title) { messages.push_back({text, style, title}); });
    window = std::make_unique<vizOdeRodid>();
    window->Load();
}

void DialogTest::TearDown() {
    if (frmSelImage* dialog = SelImage().Get()) dialog->Unload();
    // Carries out deletions queued by deleteLater now, while the window still exists.
    QCoreApplication::sendPostedEvents(nullptr, QEvent::DeferredDelete);
    window.reset();
    rt::SetMessageBoxHandlerForTests(nullptr);
    rt::App::SetPathForTests("");
    rt::UseRealVolumesForTests();
}

void DialogTest::InDialog(int slot, const std::function<void(frmSelImage&)>& act, Box box) {
    bool ran = false;
    // Queued before the click because the click does not return while the modal dialog is open;
    // the dialog's own event loop fires the timer. Slots count from 0, so slot 2 is picture 3.
    QTimer::singleShot(0, [&] {
        ran = true;
        frmSelImage* dialog = SelImage().Get();
        if (!dialog) {
            ADD_FAILURE() << "no dialog is open";
            return;
        }
        act(*dialog);
        // The steps may already have closed the dialog with OK or Cancel, so the pointer is
        // compared before it is used. Otherwise unloading ends the modal loop and lets the click
        // return.
        if (SelImage().Get() == dialog && dialog->Loaded()) dialog->Unload();
    });
    rt::PictureBox& target = box == Box::Preview ? window->picZoom(slot) : window->picCol(slot);
    QTest::mousePress(rt::WidgetOf(&target), Qt::RightButton);
    QTest::mouseRelease(rt::WidgetOf(&target), Qt::RightButton);
    EXPECT_TRUE(ran) << "the dialog did not open modal";
    QCoreApplication::sendPostedEvents(nullptr, QEvent::DeferredDelete);
}

bool DialogTest::Open(frmSelImage& dialog) {
    // The address is compared first, so a dialog that is no longer the current one is not
    // dereferenced.
    return SelImage().Get() == &dialog && dialog.Loaded() && rt::WidgetOf(dialog).isVisible();
}

}  // namespace dialogtest
