#pragma once
// Folders of small files made by the tests, a table of drives of our own, message
// boxes answered, and a main window whose slot dialog is driven from inside its
// modal loop.
#include <gtest/gtest.h>

#include <QImage>
#include <QListWidget>
#include <QTemporaryDir>
#include <functional>
#include <memory>
#include <string>
#include <vector>

#include "app/vizOdeRodid.h"
#include "dialog/frmSelImage.h"

namespace dialogtest {

struct Message {
    std::string text;
    int style;
    std::string title;
    bool operator==(const Message&) const = default;
};
void PrintTo(const Message& m, std::ostream* os);

// Makes the folder and any above it; returns its path.
std::string MakeFolder(const std::string& path);
// A gradient bitmap of the given size; returns its path.
std::string WriteBitmap(const std::string& path, int width, int height);
// A file of these bytes; returns its path.
std::string WriteBytes(const std::string& path, const std::string& bytes);
// The pixels a bitmap written by WriteBitmap holds.
QImage BitmapPixels(int width, int height);

// A user's click, double-click or Ctrl+click on a list entry.
void ClickEntry(QListWidget& list, int row, Qt::KeyboardModifiers modifiers = Qt::NoModifier);
void DoubleClickEntry(QListWidget& list, int row);
// Handles events until every preview asked for has reached the slot or been dropped.
void AwaitPreviews();
// The entries of a list, as it shows them.
std::vector<std::string> Entries(const QListWidget& list);

// Drives A (ready), B (not ready) and C (ready) under a temporary folder; the run
// started in A/work; the program lives in A/app, which holds a.bmp (40 x 20),
// b.jpg (60 x 30 bitmap data), PHOTO.JPG (24 x 16 bitmap data) and notes.txt,
// and a subfolder sub with c.gif (30 x 10 bitmap data). C holds pics.
enum class Box { Preview, BlueCopy };

class DialogTest : public testing::Test {
public:
    void SetUp() override;
    void TearDown() override;

    // Right-clicks slot's box and runs act inside the modal dialog; a dialog that
    // act leaves open is unloaded afterwards, so a failure cannot hang the test.
    void InDialog(int slot, const std::function<void(frmSelImage&)>& act, Box box = Box::Preview);

    // True while the dialog is loaded, shown and still the shared one.
    static bool Open(frmSelImage& dialog);

    QTemporaryDir temp;
    std::string root, A, B, C, work, app;
    std::vector<Message> messages;
    std::unique_ptr<vizOdeRodid> window;
};

}  // namespace dialogtest
