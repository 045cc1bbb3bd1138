// A process that saves one canvas after another into a folder until a signal
// ends it, for the tests that send signals at random moments during saves.
//
//   save_loop_child FOLDER SIDE named|unnamed
//
// Pictures alternate between two solid colours, SIDE x SIDE. One byte goes to
// stdout once the first save is about to start.
#include <unistd.h>

#include <QImage>
#include <cstdlib>
#include <string>

#include "runtime/PictureFiles.h"
#include "runtime/PictureImage.h"
#include "support/TestSeams.h"

int main(int argc, char** argv) {
    if (argc != 4) return 2;
    const std::string target = std::string(argv[1]) + "/Tessaly.bmp";
    const int side = std::atoi(argv[2]);
    rt::SetNamedTemporaryFilesForTests(std::string(argv[3]) == "named");
    QImage first(side, side, QImage::Format_RGB32), second(side, side, QImage::Format_RGB32);
    first.fill(0xFF102030);
    second.fill(0xFFC0B0A0);
    const rt::Picture pictures[] = {rt::Picture(first), rt::Picture(second)};
    if (::write(1, "r", 1) != 1) return 3;
    for (unsigned i = 0;; ++i)
        if (!rt::SavePicture(pictures[i % 2], target)) return 4;
}
