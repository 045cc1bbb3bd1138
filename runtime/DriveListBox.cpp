#include "runtime/DriveListBox.h"

#include <QSignalBlocker>

#include "runtime/ControlGeometry.h"
#include "runtime/Drives.h"

namespace rt {
namespace {

bool Holds(const std::string& drive, const std::string& path) {
    if (drive == "/") return !path.empty() && path.front() == '/';
    return path.compare(0, drive.size(), drive) == 0 && (path.size() == drive.size() || path[drive.size()] == '/');
}

}  // namespace

DriveListBox::DriveListBox(QWidget* parent) : Control<QComboBox>(parent) {
    const std::string current = CurrentDrive();
    int currentIndex = 0;
    for (const std::string& drive : Drives()) {
        if (drive == current) currentIndex = count();
        addItem(QString::fromStdString(drive));
    }
    setCurrentIndex(currentIndex);
    drive_ = currentText().toStdString();
    // Only the user's choices come this way; assignments go through SetDrive.
    connect(this, &QComboBox::activated, this, &DriveListBox::Select);
}

void DriveListBox::SetDrive(const std::string& path) {
    int best = -1;
    size_t bestLength = 0;
    for (int i = 0; i < count(); ++i) {
        const std::string drive = itemText(i).toStdString();
        if (Holds(drive, path) && (best < 0 || drive.size() > bestLength)) best = i, bestLength = drive.size();
    }
    if (best < 0) return;
    {
        const QSignalBlocker quiet(this);
        setCurrentIndex(best);
    }
    Select(best);
}

void DriveListBox::Select(int index) {
    const std::string drive = itemText(index).toStdString();
    if (drive == drive_) return;
    drive_ = drive;
    if (onChange) onChange();
}


}  // namespace rt
