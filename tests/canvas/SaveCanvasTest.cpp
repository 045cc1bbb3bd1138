// Saving the canvas: the file, the message, the view afterwards, and saves that fail.
#include <QApplication>
#include <QDir>
#include <QFile>
#include <QImageReader>
#include <QFileInfo>
#include <QMessageBox>
#include <QTemporaryDir>
#include <QTimer>
#include <csignal>
#include <cstdlib>
#include <ostream>
#include <functional>
#include <sys/resource.h>
#include <sys/stat.h>
#include <fcntl.h>
#include <unistd.h>

#include <climits>

#include "CanvasFixture.h"
#include "runtime/App.h"
#include "support/TestSeams.h"
#include "runtime/QtWidget.h"
#include "support/ByteNames.h"
#include "support/FileAttributes.h"

namespace canvastest {
namespace {

// A file that can't be opened gives the same empty result as an empty file, so tests that rely on
// the contents check for that separately.
QByteArray Bytes(const QString& path) {
    QFile file(path);
    return file.open(QIODevice::ReadOnly) ? file.readAll() : QByteArray();
}

// Hidden and system entries are included so that a temporary file left behind by a save, or a
// broken link, would be noticed.
QStringList Entries(const QString& folder) {
    return QDir(folder).entryList(QDir::AllEntries | QDir::Hidden | QDir::System | QDir::NoDotAndDotDot);
}

std::string Created(const std::string& path) { return "[" + path + "]という名前で作成しました。"; }

class SaveTest : public CanvasTest {
protected:
    // Schedules the click before starting, because ClickTiling returns only when the run is over.
    // The count n goes on over all runs of a test, so a second run needs the pictures of the first
    // added.
    void RunAndStopAfter(int n) {
        After(n, [this] { ClickCanvas(); });
        ClickTiling();
    }
    void Save() { Click(w().cmdSave()); }
};

TEST_F(SaveTest, WritesTheWholeCanvasAsABitmapAndReportsThePath) {
    RunAndStopAfter(9);
    // A separate copy, so the comparisons after the save don't depend on what the save does to the
    // live canvas.
    const QImage collage = canvasImage().copy();
    Save();

    QImageReader reader(SavedFile());
    EXPECT_EQ(reader.format(), "bmp");
    const QImage saved = reader.read();
    EXPECT_EQ(saved.size(), QSize(800, 600));
    EXPECT_EQ(saved.size(), rt::WidgetOf(canvas()).size());
    EXPECT_TRUE(SamePixels(saved, collage));
    // The finishing picture lies in the middle: (800 - 240) / 2 = 280 and (600 - 180) / 2 = 210.
    EXPECT_TRUE(SamePixels(Part(saved, QRect(280, 210, 240, 180)), rt::WidgetOf(w().picCol(4)).PersistentImage()));
    EXPECT_EQ(Bytes(SavedFile()).left(2), "BM");

    ASSERT_EQ(messages.size(), 1u);
    EXPECT_EQ(messages[0].text, Created(folder().path().toStdString() + "/Tessaly.bmp"));
    // The path the message gives is the file that holds the collage, and the
    // program's folder holds nothing else.
    const std::string& text = messages[0].text;
    // Takes what stands between the brackets: in "[/t/Tessaly.bmp]" the closing one is at 15, so
    // 14 characters are read from position 1. The fixture's folder must not contain a closing
    // bracket itself.
    const QString named = QString::fromStdString(text.substr(1, text.find(']') - 1));
    EXPECT_TRUE(SamePixels(QImage(named), collage));
    EXPECT_EQ(Entries(folder().path()), QStringList{"Tessaly.bmp"});
    EXPECT_EQ(messages[0].style, 64);
    EXPECT_EQ(messages[0].title, "Tessaly Dudez");

    EXPECT_TRUE(InSlotView());
    EXPECT_TRUE(ButtonsEnabled(true));
    // Saving hides the canvas but must not clear it, since it can be saved again from the slot
    // view.
    EXPECT_TRUE(SamePixels(canvasImage(), collage));
}

TEST_F(SaveTest, TheBoxShownAfterASaveCarriesTheInformationIcon) {
    RunAndStopAfter(3);
    rt::SetMessageBoxHandlerForTests(nullptr);  // the box itself, as the user sees it
    bool seen = false;
    QMessageBox::Icon icon = QMessageBox::NoIcon;
    QString text, title;
    // Queued before the save, because the box blocks Save until it is closed; the timer fires in
    // the box's own event loop.
    QTimer::singleShot(0, [&] {
        auto* box = qobject_cast<QMessageBox*>(QApplication::activeModalWidget());
        if (!box) return;
        seen = true;
        icon = box->icon();
        text = box->text();
        title = box->windowTitle();
        // Without this the box would stay open and Save would never return.
        box->accept();
    });
    Save();
    ASSERT_TRUE(seen) << "no message box was shown";
    EXPECT_EQ(icon, QMessageBox::Information);
    EXPECT_EQ(text.toStdString(), Created(SavedPath()));
    EXPECT_EQ(title, "Tessaly Dudez");
    EXPECT_TRUE(InSlotView());
}

TEST_F(SaveTest, BeforeAnyTilingWritesTheBlankScreenSizedCanvas) {
    // No run has taken place, so the file shows that loading alone gives the canvas its full size
    // and the desktop colour.
    Save();

    const QImage saved(SavedFile());
    EXPECT_EQ(saved.size(), QSize(800, 600));
    EXPECT_TRUE(AllOf(saved, kTeal));
    ASSERT_EQ(messages.size(), 1u);
    EXPECT_EQ(messages[0].text, Created(SavedPath()));
    EXPECT_TRUE(InSlotView());
}

TEST_F(SaveTest, EverySaveReplacesTheFile) {
    RunAndStopAfter(4);
    Save();
    const QByteArray first = Bytes(SavedFile());
    // Again from the slot view: the same picture once more.
    Save();
    EXPECT_EQ(Bytes(SavedFile()), first);
    EXPECT_TRUE(InSlotView());

    // The first run was stopped at picture 4 and completed its pass of five, so the 28th picture
    // overall is the 23rd of this run. That gives a collage different from the first.
    RunAndStopAfter(5 + 23);
    const QImage second = canvasImage().copy();
    Save();
    const QByteArray replaced = Bytes(SavedFile());
    EXPECT_NE(replaced, first);
    EXPECT_TRUE(SamePixels(QImage(SavedFile()), second));
    EXPECT_EQ(Entries(folder().path()), QStringList{"Tessaly.bmp"});

    // One message for each save, the repeated one included.
    ASSERT_EQ(messages.size(), 3u);
    for (const Message& m : messages) EXPECT_EQ(m.text, Created(SavedPath()));
}

// ------------------------------------------------------------ failures

// Makes the next save fail; undoes it afterwards.
struct FailureCase {
    // Used as the test's name suffix as well, so it must be unique and hold only letters, digits
    // or underscores.
    const char* name;
    bool oldFile;  // a Tessaly.bmp from an earlier save is there
    // Called after the old file and the collage exist. The folder returned becomes the program's
    // folder; it differs from the fixture's only where a missing folder is wanted.
    std::function<std::string(const QString& folder)> prepare;  // returns the program's folder
    // Must put back what prepare changed, since resource limits and signal handlers belong to the
    // whole process and would reach later tests.
    std::function<void(const QString& folder)> undo;
};

// Found by GoogleTest through the argument's type; a failing case is then reported by its name
// instead of its raw bytes.
void PrintTo(const FailureCase& c, std::ostream* os) { *os << c.name; }

// The file system refuses to grow the file, as on a full disk.
rlim_t savedLimit = RLIM_INFINITY;
void (*savedHandler)(int) = SIG_DFL;

// AfterAFailedSaveTheUserCanSaveAgain takes the disk-full case by index 0, so that one has to stay
// first.
const FailureCase kFailures[] = {
    {"DiskFull", true,
     [](const QString& folder) {
         rlimit limit{};
         getrlimit(RLIMIT_FSIZE, &limit);
         savedLimit = limit.rlim_cur;
         // 65536 bytes are far fewer than the 1440054 of the bitmap, so writing it whole must
         // fail. Only the soft limit is lowered, which lets undo raise it again without
         // privileges.
         limit.rlim_cur = 64 * 1024;
         setrlimit(RLIMIT_FSIZE, &limit);
         // Going past the limit raises this signal, which by default ends the process. Ignored, it
         // lets the write fail with an error that the program can report.
         savedHandler = std::signal(SIGXFSZ, SIG_IGN);
         return folder.toStdString();
     },
     [](const QString&) {
         rlimit limit{};
         getrlimit(RLIMIT_FSIZE, &limit);
         limit.rlim_cur = savedLimit;
         setrlimit(RLIMIT_FSIZE, &limit);
         std::signal(SIGXFSZ, savedHandler);
     }},
    // Root writes through permission bits, not through the immutable attribute.
    {"ReadOnlyFolder", true,
     [](const QString& folder) {
         chmod(folder.toUtf8().constData(), 0555);
         if (geteuid() == 0) testfiles::SetImmutable(folder, true);
         return folder.toStdString();
     },
     [](const QString& folder) {
         // The attribute goes first, because the mode of an immutable folder can't be changed.
         if (geteuid() == 0) testfiles::SetImmutable(folder, false);
         chmod(folder.toUtf8().constData(), 0755);
     }},
    {"NameTakenByAFolder", false,
     [](const QString& folder) {
         // A folder under the file's name can neither be opened for writing nor be replaced by
         // renaming a file over it.
         QDir(folder).mkdir("Tessaly.bmp");
         return folder.toStdString();
     },
     [](const QString&) {}},
    {"FolderMissing", false, [](const QString& folder) { return (folder + "/gone").toStdString(); },
     [](const QString&) {}},
};

class FailedSaveTest : public SaveTest, public testing::WithParamInterface<FailureCase> {};

TEST_P(FailedSaveTest, KeepsTheOldFileShowsTheReasonAndLeavesTheCanvasInView) {
    const FailureCase& c = GetParam();
    // Tries the attribute out by setting and clearing it, so the folder is unchanged when the test
    // goes on. Without the attribute root could write into the folder and the save would not fail.
    if (std::string(c.name) == "ReadOnlyFolder" && geteuid() == 0 &&
        !(testfiles::SetImmutable(folder().path(), true) && testfiles::SetImmutable(folder().path(), false)))
        GTEST_SKIP() << "root writes into read-only folders, and this file system has no immutable attribute (chattr +i)";

    QByteArray old;
    if (c.oldFile) {
        // Made before the run, so the old file holds the blank canvas and differs from the collage
        // that the failing save tries to write.
        Save();
        old = Bytes(SavedFile());
        ASSERT_FALSE(old.isEmpty());
        messages.clear();
    }
    RunAndStopAfter(6);
    const QImage collage = canvasImage().copy();
    // Listed before prepare, so it lacks the folder that the NameTakenByAFolder case creates; the
    // last check names that entry itself.
    const QStringList before = Entries(folder().path());

    const std::string programFolder = c.prepare(folder().path());
    rt::App::SetPathForTests(programFolder);
    Save();
    // Undone before the first assertion, because a failed ASSERT leaves the test at once and would
    // keep the limit or the permissions in force.
    c.undo(folder().path());
    const std::string path = programFolder + "/Tessaly.bmp";

    ASSERT_EQ(messages.size(), 1u);
    const std::string heading = "[" + path + "]を作成できませんでした。\n";
    EXPECT_EQ(messages[0].text.substr(0, heading.size()), heading);
    // The reason differs from case to case, so only its presence after the heading is checked.
    EXPECT_GT(messages[0].text.size(), heading.size()) << "no reason given";
    EXPECT_EQ(messages[0].style, 16);
    EXPECT_EQ(messages[0].title, "Tessaly Dudez");

    EXPECT_TRUE(InCanvasView());
    EXPECT_TRUE(ButtonsEnabled(true));
    // The collage must survive the failure, or the user would have nothing left to save again.
    EXPECT_TRUE(SamePixels(canvasImage(), collage));
    if (c.oldFile) {
        EXPECT_EQ(Bytes(SavedFile()), old);
    }
    if (std::string(c.name) == "NameTakenByAFolder") {
        EXPECT_TRUE(QFileInfo(SavedFile()).isDir());
    }
    // A failed save may add no entry, so a partly written temporary file would show up here.
    EXPECT_EQ(Entries(folder().path()), c.oldFile || std::string(c.name) == "NameTakenByAFolder"
                                            ? QStringList{"Tessaly.bmp"}
                                            : before);
}

// A link named Tessaly.bmp is never written through: the file it points at stays,
// the message names the link as the reason, the canvas stays in view.
TEST_F(SaveTest, ALinkNamedTessalyBmpIsNeverWrittenThrough) {
    QTemporaryDir elsewhere;
    ASSERT_TRUE(elsewhere.isValid());
    const QString precious = elsewhere.filePath("precious.bmp");
    {
        // The inner block closes the file, so its contents are on disk before the link to it is
        // made.
        QFile file(precious);
        ASSERT_TRUE(file.open(QIODevice::WriteOnly));
        file.write("someone else's picture");
    }
    ASSERT_EQ(::symlink(precious.toUtf8().constData(), SavedFile().toUtf8().constData()), 0);
    RunAndStopAfter(6);
    Save();

    ASSERT_EQ(messages.size(), 1u);
    EXPECT_EQ(messages[0].text, std::string("[") + SavedPath() + "]を作成できませんでした。\n同じ名前のシンボリックリンクがあるため保存できません。");
    EXPECT_EQ(messages[0].style, 16);
    EXPECT_EQ(Bytes(precious), "someone else's picture");
    // Checks the link itself: a save that replaced it with a regular file would leave the target
    // intact but fail here.
    EXPECT_TRUE(QFileInfo(SavedFile()).isSymLink());
    EXPECT_EQ(Entries(folder().path()), QStringList{"Tessaly.bmp"});
    EXPECT_TRUE(InCanvasView());
}

TEST_F(SaveTest, AfterAFailedSaveTheUserCanSaveAgain) {
    Save();
    messages.clear();
    RunAndStopAfter(6);
    const FailureCase& full = kFailures[0];
    // The returned folder is not needed, since a full disk leaves the program's path as it was.
    full.prepare(folder().path());
    Save();
    full.undo(folder().path());
    ASSERT_EQ(messages.size(), 1u);
    ASSERT_EQ(messages[0].style, 16);

    Save();
    ASSERT_EQ(messages.size(), 2u);
    EXPECT_EQ(messages[1].text, Created(SavedPath()));
    // The canvas was kept after the failure, so the second attempt writes the same collage without
    // a new run.
    EXPECT_TRUE(SamePixels(QImage(SavedFile()), canvasImage()));
    EXPECT_TRUE(InSlotView());
}

// Beside a program whose folder's name is not UTF-8, or whose path is past
// PATH_MAX: the file lands in that folder by its bytes, and the message names it.
TEST_F(SaveTest, BesideAProgramInAFolderOfAnyName) {
    const struct {
        const char* what;
        std::string folder;
        // Bytes that are not valid UTF-8 appear as \x and two hex digits, while ASCII bytes stay
        // letters: 83 65 is shown as \x83e. An empty string here means that the message's path is
        // not compared.
        std::string shown;  // the path in the message, after the fixture's folder
    } cases[] = {
        {"stray bytes", "/\xFF\xFE", "/\\xFF\\xFE"},
        {"Shift_JIS", "/\x83\x65\x83\x58\x83\x67", "/\\x83e\\x83X\\x83g"},
        {"past PATH_MAX", [] {
             std::string deep;
             // Each level adds 201 bytes, a slash and 200 equal letters, which keeps every name
             // within the usual limit of 255. With a PATH_MAX of 4096 the loop ends after 21
             // levels, at 4221 bytes, with the letters a to u.
             for (int i = 0; deep.size() <= PATH_MAX + 100; ++i) deep += "/" + std::string(200, char('a' + i));
             return deep + "/\xFF";
         }(), ""},
    };
    const std::string base = folder().path().toStdString();
    RunAndStopAfter(3);
    for (const auto& c : cases) {
        SCOPED_TRACE(c.what);
        messages.clear();
        const std::string folder = base + c.folder;
        // The open descriptor is kept because a path beyond PATH_MAX can't be given to stat; the
        // file is looked up relative to it below.
        const int fd = testfiles::MakeFolders(folder);
        ASSERT_GE(fd, 0);
        rt::App::SetPathForTests(folder);
        // A successful save leaves the slot view, so the later cases tile again. A run that nobody
        // stops ends with the buttons disabled, so the click on the canvas must follow before Save
        // can be clicked.
        if (!InCanvasView()) ClickTiling(), ClickCanvas();
        Save();
        ASSERT_EQ(messages.size(), 1u);
        EXPECT_EQ(messages[0].style, 64) << messages[0].text;
        if (!c.shown.empty()) {
            EXPECT_EQ(messages[0].text, "[" + base + c.shown + "/Tessaly.bmp]という名前で作成しました。");
        }
        struct stat st {};
        ASSERT_EQ(::fstatat(fd, "Tessaly.bmp", &st, 0), 0) << "no Tessaly.bmp in the folder";
        // 54 bytes of headers and three bytes per pixel, 1440054 in all. A row of 2400 bytes is a
        // multiple of four and needs no padding.
        EXPECT_EQ(st.st_size, 54 + 800 * 600 * 3);
        ::close(fd);
    }
    // Nothing may land in the fixture's own folder, the parent of the folders under test.
    EXPECT_FALSE(QFileInfo::exists(SavedFile()));
    testfiles::EmptyFolder(base);  // the temporary folder cannot remove such names itself
}

// Started where /proc cannot tell the program's path: nothing is written, at the
// root of the file system or in the working folder, and the message says why.
TEST_F(SaveTest, WithoutTheProgramsFolderWritesNothingAndSaysSo) {
    QTemporaryDir working;
    ASSERT_TRUE(working.isValid());
    // With a null buffer getcwd allocates the result, so it is copied and freed before anything
    // can leave the test.
    char* cwd = ::getcwd(nullptr, 0);
    ASSERT_NE(cwd, nullptr);
    const std::string oldCwd = cwd;
    std::free(cwd);
    // Working in an empty folder makes a file saved by a relative path visible in the listing
    // below.
    ASSERT_EQ(::chdir(working.path().toLocal8Bit().constData()), 0);
    struct stat rootBefore {};
    // The machine may already have such a file at the root, so its state is noted and compared
    // afterwards instead of demanding that there be none.
    const bool rootHadOne = ::stat("/Tessaly.bmp", &rootBefore) == 0;

    RunAndStopAfter(3);
    rt::App::SetPathForTests("");
    // Neither name exists in the fresh working folder, so the program's path can't be read from
    // them.
    rt::App::SetProgramFilesForTests(working.path().toStdString() + "/no-exe", working.path().toStdString() + "/no-maps");
    Save();
    // The program files and the working folder are restored before the checks, so a failed one
    // can't carry them into the next test.
    rt::App::SetProgramFilesForTests("", "");
    ASSERT_EQ(::chdir(oldCwd.c_str()), 0);

    ASSERT_EQ(messages.size(), 1u);
    EXPECT_EQ(messages[0].text, "プログラムのあるフォルダーが見つからないため、Tessaly.bmp を保存できませんでした。");
    EXPECT_EQ(messages[0].style, 16);
    EXPECT_EQ(messages[0].title, "Tessaly Dudez");
    EXPECT_TRUE(InCanvasView());
    EXPECT_EQ(Entries(working.path()), QStringList());
    EXPECT_EQ(Entries(folder().path()), QStringList());
    struct stat rootAfter {};
    const bool rootHasOne = ::stat("/Tessaly.bmp", &rootAfter) == 0;
    EXPECT_EQ(rootHasOne, rootHadOne);
    if (rootHadOne && rootHasOne) {
        // The same inode and modification time show that a file already at the root was neither
        // replaced nor rewritten.
        EXPECT_EQ(rootAfter.st_ino, rootBefore.st_ino);
        EXPECT_EQ(rootAfter.st_mtim.tv_nsec, rootBefore.st_mtim.tv_nsec);
    }
}

INSTANTIATE_TEST_SUITE_P(Failures, FailedSaveTest, testing::ValuesIn(kFailures),
                         [](const testing::TestParamInfo<FailureCase>& info) { return std::string(info.param.name); });

}  // namespace
}  // namespace canvastest
