#include "runtime/FileListBox.h"
#include "runtime/FileListBoxWidget.h"

#include <dirent.h>

#include <algorithm>
#include <cerrno>

#include "runtime/Drives.h"
#include "runtime/FileNames.h"

namespace rt {
namespace {

unsigned char Lower(unsigned char c) { return c >= 'A' && c <= 'Z' ? static_cast<unsigned char>(c + 32) : c; }

// Wildcards "*" and "?" against a name, letters regardless of case (ASCII;
// other bytes exactly, so any encoding matches as it is written).
bool Matches(const char* pattern, const char* name) {
    const char* star = nullptr;
    const char* resume = nullptr;
    while (*name) {
        if (*pattern == '*') {
            star = pattern++;
            resume = name;
        } else if (*pattern && (*pattern == '?' || Lower(*pattern) == Lower(*name))) {
            ++pattern, ++name;
        } else if (star) {
            pattern = star + 1;
            name = ++resume;
        } else {
            return false;
        }
    }
    while (*pattern == '*') ++pattern;
    return *pattern == 0;
}

std::vector<std::string> Patterns(const std::string& text) {
    std::vector<std::string> patterns;
    size_t from = 0;
    while (from <= text.size()) {
        size_t end = text.find(';', from);
        if (end == std::string::npos) end = text.size();
        std::string p = text.substr(from, end - from);
        const size_t first = p.find_first_not_of(" \t");
        p = first == std::string::npos ? std::string() : p.substr(first, p.find_last_not_of(" \t") - first + 1);
        // "*.*" matches every name, with or without a dot, as on the platform the patterns come from.
        if (p == "*.*") p.assign(1, '*');  // not = "*": gcc 12 warns falsely of overlapping copies
        if (!p.empty()) patterns.push_back(p);
        from = end + 1;
    }
    return patterns;
}

}  // namespace

FileListBoxWidget::FileListBoxWidget(Parent parent) : ControlWidget(parent) {
    setSelectionMode(QAbstractItemView::SingleSelection);
    // Every entry is one line of text: the view need not ask each one its size.
    setUniformItemSizes(true);
    connect(this, &QListWidget::itemSelectionChanged, this, [this] { SelectionChanged(); });
    path_ = CleanPath(rtcCurrentDir());
    Refresh();
}

void FileListBoxWidget::SetPath(const std::string& path) {
    path_ = CleanPath(path);
    Refresh();
}

void FileListBoxWidget::SetPattern(const std::string& pattern) {
    pattern_ = pattern;
    Refresh();
}

void FileListBoxWidget::Refresh() {
    const std::vector<std::string> patterns = Patterns(pattern_);

    listing_ = true;
    clear();
    names_.clear();
    index_ = -1;
    failure_.clear();
    step_ = 1;
    // Names straight from readdir, matched before anything else is asked of
    // them; only links and entries of unknown type cost a stat. Pipes, sockets
    // and devices are not listed, and nothing is opened.
    Result<std::vector<FolderEntry>> listed = ReadFolder(path_);
    std::vector<FolderEntry> entries;
    if (listed)
        entries = std::move(listed.Value());
    else
        failure_ = listed.Reason();
    if (!patterns.empty()) {
        for (FolderEntry& entry : entries) {
            if (entry.name[0] == '.') continue;
            if (entry.type != DT_REG && entry.type != DT_LNK && entry.type != DT_UNKNOWN) continue;
            const bool matched = std::any_of(patterns.begin(), patterns.end(),
                                             [&](const std::string& p) { return Matches(p.c_str(), entry.name.c_str()); });
            if (!matched) continue;
            if (entry.type != DT_REG && EntryType(path_, entry.name) != DT_REG) continue;  // a link to a pipe is no file
            names_.push_back(std::move(entry.name));
        }
    }
    std::sort(names_.begin(), names_.end(), NameBefore);
    QStringList shown;
    shown.reserve(static_cast<qsizetype>(names_.size()));
    for (const std::string& name : names_) shown.push_back(QString::fromStdString(DisplayName(name)));
    addItems(shown);  // in one go
    listing_ = false;
}

void FileListBoxWidget::SetListIndex(int index) {
    if (index < -1 || index >= count()) return;
    if (index >= 0) {
        setCurrentRow(index);
        return;
    }
    deselecting_ = true;
    clearSelection();
    deselecting_ = false;
}

std::string FileListBoxWidget::List(int index) const {
    return index >= 0 && static_cast<size_t>(index) < names_.size() ? names_[static_cast<size_t>(index)] : std::string();
}

void FileListBoxWidget::SelectionChanged() {
    if (listing_) return;
    const QList<QListWidgetItem*> selected = selectedItems();
    const int index = selected.isEmpty() ? -1 : row(selected.front());
    if (index == index_) return;
    if (index < 0 && !deselecting_) {
        // The user cannot take the selection away (Ctrl+click): it stays where it was.
        setCurrentRow(index_);
        return;
    }
    if (index_ >= 0 && index >= 0) step_ = index > index_ ? 1 : -1;
    index_ = index;
    if (onClick) onClick();
}

// Focus alone selects nothing, so the first arrow key goes to the first entry.
void FileListBoxWidget::focusInEvent(QFocusEvent* event) {
    QListWidget::focusInEvent(event);
    if (index_ < 0) selectionModel()->setCurrentIndex(QModelIndex(), QItemSelectionModel::NoUpdate);
}


// The control forwards to its widget.
FileListBox::FileListBox(Parent parent) : FileListBox(new FileListBoxWidget(parent)) {}
FileListBox::FileListBox(FileListBoxWidget* widget) : Control(widget), onClick(widget->onClick), widget_(*widget) {}
std::string FileListBox::Path() const { return widget_.Path(); }
void FileListBox::SetPath(const std::string& path) { widget_.SetPath(path); }
std::string FileListBox::Pattern() const { return widget_.Pattern(); }
void FileListBox::SetPattern(const std::string& pattern) { widget_.SetPattern(pattern); }
int FileListBox::ListIndex() const { return widget_.ListIndex(); }
void FileListBox::SetListIndex(int index) { widget_.SetListIndex(index); }
int FileListBox::ListCount() const { return widget_.ListCount(); }
std::string FileListBox::List(int index) const { return widget_.List(index); }
const std::string& FileListBox::ListFailure() const { return widget_.ListFailure(); }
int FileListBox::LastStep() const { return widget_.LastStep(); }

}  // namespace rt
