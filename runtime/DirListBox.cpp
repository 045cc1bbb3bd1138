#include "runtime/DirListBox.h"
#include "runtime/DirListBoxWidget.h"

#include <dirent.h>

#include <QApplication>
#include <QKeyEvent>
#include <QStyle>
#include <algorithm>

#include "runtime/App.h"
#include "runtime/Drives.h"
#include "runtime/FileNames.h"
#include "runtime/MsgBox.h"

namespace rt {
namespace {

QString Shown(const std::string& bytes) { return QString::fromStdString(DisplayName(bytes)); }

}  // namespace

DirListBoxWidget::DirListBoxWidget(Parent parent) : ControlWidget(parent) {
    setSelectionMode(QAbstractItemView::SingleSelection);
    setUniformItemSizes(true);
    if (!Show(CleanPath(rtcCurrentDir()))) (void)Show("/", true);
    connect(this, &QListWidget::itemDoubleClicked, this, [this](QListWidgetItem* item) { Open(item); });
}

Result<void> DirListBoxWidget::SetPath(const std::string& path) {
    const std::string folder = CleanPath(path);
    if (folder == path_) return {};
    if (Result<void> shown = Show(folder); !shown) return shown;
    if (onChange) onChange();
    return {};
}

std::string DirListBoxWidget::List(int index) const {
    return index >= 0 && static_cast<size_t>(index) < paths_.size() ? paths_[static_cast<size_t>(index)] : std::string();
}

void DirListBoxWidget::Entry(const QIcon& icon, const QString& indent, const QString& name) {
    auto* entry = new QListWidgetItem(icon, indent + name, this);
    // The spaces only show the depth: a screen reader says the folder's name alone.
    entry->setData(Qt::AccessibleTextRole, name);
}

Result<void> DirListBoxWidget::Show(const std::string& folder, bool orChainOnly) {
    if (!IsFolder(folder) && !orChainOnly) return Failure{"フォルダー[" + DisplayName(folder) + "]が見つかりません。"};
    // Listed before anything changes, so that a folder that cannot be read leaves the list as it was.
    Result<std::vector<FolderEntry>> listed = ReadFolder(folder);
    if (!listed && !orChainOnly)
        // Appended, not added: GCC 12 at -O3 warns falsely (-Wrestrict) on "[" + name.
        return Failure{std::string("[").append(DisplayName(folder)).append("]を開けませんでした。\n").append(listed.Reason())};
    std::vector<FolderEntry> entries;
    if (listed) entries = std::move(listed.Value());
    std::vector<std::string> subfolders;
    for (FolderEntry& entry : entries) {
        if (entry.name[0] == '.') continue;
        // A link counts as the folder it leads to; a link to a pipe is no folder.
        if (entry.type == DT_DIR || ((entry.type == DT_LNK || entry.type == DT_UNKNOWN) &&
                                     EntryType(folder, entry.name) == DT_DIR))
            subfolders.push_back(std::move(entry.name));
    }
    std::sort(subfolders.begin(), subfolders.end(), NameBefore);

    path_ = folder;
    clear();
    paths_.clear();

    // The chain from the drive's root down to the folder, each one step further in.
    const std::string drive = DriveOfPath(folder);
    const std::string root = drive.empty() ? std::string("/") : drive;
    std::vector<std::string> chain;
    for (std::string f = folder;; f = ParentPath(f)) {
        chain.insert(chain.begin(), f);
        if (f == root || f == "/") break;
    }
    const QIcon open = style()->standardIcon(QStyle::SP_DirOpenIcon);
    const QIcon closed = style()->standardIcon(QStyle::SP_DirClosedIcon);
    const QString indent = QStringLiteral("  ");
    for (size_t depth = 0; depth < chain.size(); ++depth) {
        const QString text = Shown(depth == 0 ? chain[depth] : BaseName(chain[depth]));
        Entry(open, indent.repeated(static_cast<qsizetype>(depth)), text);
        paths_.push_back(chain[depth]);
    }
    QListWidgetItem* shown = item(count() - 1);

    const QString inner = indent.repeated(static_cast<qsizetype>(chain.size()));
    for (const std::string& name : subfolders) {
        Entry(closed, inner, Shown(name));
        paths_.push_back(folder == "/" ? "/" + name : folder + "/" + name);
    }
    setCurrentItem(shown);
    return {};
}

void DirListBoxWidget::Open(QListWidgetItem* entry) {
    if (!entry) return;
    const std::string folder = List(row(entry));
    if (folder.empty()) return;
    if (!IsFolder(folder)) {
        // Gone since it was listed: list what is there now.
        (void)Show(std::string(path_));
        return;
    }
    // It cannot be listed: the user hears why, and the list stays where it was.
    if (const Result<void> opened = SetPath(folder); !opened) rtcMsgBox(opened.Reason(), vbCritical, App::Title());
}

void DirListBoxWidget::keyPressEvent(QKeyEvent* event) {
    if (event->key() == Qt::Key_Return || event->key() == Qt::Key_Enter) {
        Open(currentItem());
        return;
    }
    QListWidget::keyPressEvent(event);
}


// The control forwards to its widget.
DirListBox::DirListBox(Parent parent) : DirListBox(new DirListBoxWidget(parent)) {}
DirListBox::DirListBox(DirListBoxWidget* widget) : Control(widget), onChange(widget->onChange), widget_(*widget) {}
std::string DirListBox::Path() const { return widget_.Path(); }
Result<void> DirListBox::SetPath(const std::string& path) { return widget_.SetPath(path); }
int DirListBox::ListCount() const { return widget_.ListCount(); }
std::string DirListBox::List(int index) const { return widget_.List(index); }

}  // namespace rt
