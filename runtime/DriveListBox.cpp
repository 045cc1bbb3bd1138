#include "runtime/DriveListBox.h"

#include <QSignalBlocker>

#include "runtime/AccessibleRoles.h"
#include "runtime/ControlGeometry.h"
#include "runtime/Drives.h"
#include "runtime/FileNames.h"

namespace rt {
namespace {

bool Holds(const std::string& drive, const std::string& path) {
    if (drive == "/") return !path.empty() && path.front() == '/';
    return path.compare(0, drive.size(), drive) == 0 && (path.size() == drive.size() || path[drive.size()] == '/');
}

}  // namespace

DriveListBox::DriveListBox(Parent parent) : Control<QComboBox>(parent.Widget()) {
    UseAccessibleRoles();
    // Once per opening, from the mount table alone: no drive is touched here.
    RefreshDrives();
    const std::string current = CurrentDrive();
    int currentIndex = 0;
    for (const std::string& drive : Drives()) {
        if (drive == current) currentIndex = count();
        addItem(QString::fromStdString(DisplayName(drive)), QByteArray(drive.data(), qsizetype(drive.size())));
    }
    setCurrentIndex(currentIndex);
    drive_ = DriveAt(currentIndex);
    // Only the user's choices come this way; assignments go through SetDrive.
    connect(QtWidget(), &QComboBox::activated, QtWidget(), [this](int index) { Select(index); });
}

std::string DriveListBox::DriveAt(int index) const {
    const QByteArray bytes = itemData(index).toByteArray();
    return std::string(bytes.constData(), size_t(bytes.size()));
}

void DriveListBox::SetDrive(const std::string& path) {
    int best = -1;
    size_t bestLength = 0;
    for (int i = 0; i < count(); ++i) {
        const std::string drive = DriveAt(i);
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
    const std::string drive = DriveAt(index);
    if (drive == drive_) return;
    drive_ = drive;
    if (onChange) onChange();
}

}  // namespace rt
