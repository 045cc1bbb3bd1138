/*
 * Fills a drop-down with the drives once, when it is built, and keeps each drive's bytes in its
 * item's data, because the shown text may differ from them. The user's choice and an assignment
 * both end in Select, which compares the drive with drive_ and runs onChange only when it differs.
 */
#include "runtime/DriveListBox.h"
#include "runtime/DriveListBoxWidget.h"

#include <QSignalBlocker>

#include "runtime/AccessibleRoles.h"
#include "runtime/Drives.h"
#include "runtime/FileNames.h"

namespace rt {
namespace {

// A prefix counts only where a path part ends: "/mnt/a" holds "/mnt/a/x" but not "/mnt/ab". The
// root has its own case because its slash is already the separator.
bool Holds(const std::string& drive, const std::string& path) {
    if (drive == "/") return !path.empty() && path.front() == '/';
    return path.compare(0, drive.size(), drive) == 0 && (path.size() == drive.size() || path[drive.size()] == '/');
}

}  // namespace

DriveListBoxWidget::DriveListBoxWidget(Parent parent) : ControlWidget(parent) {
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
    // Set directly, not through Select, so filling the list runs no onChange.
    drive_ = DriveAt(currentIndex);
    // Only the user's choices come this way; assignments go through SetDrive.
    connect(this, &QComboBox::activated, this, [this](int index) { Select(index); });
}

std::string DriveListBoxWidget::DriveAt(int index) const {
    const QByteArray bytes = itemData(index).toByteArray();
    return std::string(bytes.constData(), size_t(bytes.size()));
}

void DriveListBoxWidget::SetDrive(const std::string& path) {
    int best = -1;
    size_t bestLength = 0;
    for (int i = 0; i < count(); ++i) {
        const std::string drive = DriveAt(i);
        // The longest holder wins: for "/mnt/a/x", "/mnt/a" (6 bytes) beats "/" (1).
        if (Holds(drive, path) && (best < 0 || drive.size() > bestLength)) best = i, bestLength = drive.size();
    }
    if (best < 0) return;
    {
        const QSignalBlocker quiet(this);
        setCurrentIndex(best);
    }
    Select(best);
}

// drive_ changes before onChange runs, so the handler reads the new drive, and assigning that same
// drive inside it ends at the comparison.
void DriveListBoxWidget::Select(int index) {
    const std::string drive = DriveAt(index);
    if (drive == drive_) return;
    drive_ = drive;
    if (onChange) onChange();
}

// The control forwards to its widget.
DriveListBox::DriveListBox(Parent parent) : DriveListBox(new DriveListBoxWidget(parent)) {}
DriveListBox::DriveListBox(DriveListBoxWidget* widget)
    : Control(widget), onChange(widget->onChange), widget_(*widget) {}
std::string DriveListBox::Drive() const { return widget_.Drive(); }
void DriveListBox::SetDrive(const std::string& path) { widget_.SetDrive(path); }

}  // namespace rt
