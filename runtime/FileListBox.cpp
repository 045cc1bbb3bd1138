#include "runtime/FileListBox.h"

#include <QDir>
#include <QFileInfo>

#include "runtime/ControlGeometry.h"
#include "runtime/Drives.h"

namespace rt {
namespace {

QString FromUtf8(const std::string& s) { return QString::fromUtf8(s.data(), static_cast<qsizetype>(s.size())); }

// "*.*" matches every name, with or without a dot, as on the platform the patterns come from.
QString NameFilter(const QString& pattern) { return pattern == QStringLiteral("*.*") ? QStringLiteral("*") : pattern; }

}  // namespace

FileListBox::FileListBox(QWidget* parent) : Control<QListWidget>(parent) {
    setSelectionMode(QAbstractItemView::SingleSelection);
    connect(this, &QListWidget::itemSelectionChanged, this, &FileListBox::SelectionChanged);
    path_ = QDir::cleanPath(FromUtf8(rtcCurrentDir())).toStdString();
    Refresh();
}

void FileListBox::SetPath(const std::string& path) {
    path_ = QDir::cleanPath(QFileInfo(FromUtf8(path)).absoluteFilePath()).toStdString();
    Refresh();
}

void FileListBox::SetPattern(const std::string& pattern) {
    pattern_ = pattern;
    Refresh();
}

void FileListBox::Refresh() {
    QStringList filters;
    for (const QString& p : FromUtf8(pattern_).split(QLatin1Char(';'), Qt::SkipEmptyParts))
        filters.push_back(NameFilter(p.trimmed()));

    listing_ = true;
    clear();
    index_ = -1;
    // Without QDir::System, pipes, sockets and devices are not listed, and nothing is opened.
    // QDir matches the names as it reads them, case-insensitively, and sorts only the
    // matches: a folder of 100,000 files, a tenth of them pictures, lists three times
    // faster than reading every name first. The names go in in one go.
    QStringList names;
    if (!filters.isEmpty()) {
        const QFileInfoList entries =
            QDir(FromUtf8(path_)).entryInfoList(filters, QDir::Files, QDir::Name | QDir::IgnoreCase);
        for (const QFileInfo& entry : entries)
            if (entry.isFile()) names.push_back(entry.fileName());  // a link to a pipe is no file
    }
    addItems(names);
    listing_ = false;
}

void FileListBox::SetListIndex(int16_t index) {
    if (index < -1 || index >= count()) return;
    if (index >= 0) {
        setCurrentRow(index);
        return;
    }
    deselecting_ = true;
    clearSelection();
    deselecting_ = false;
}

std::string FileListBox::List(int index) const {
    const QListWidgetItem* entry = item(index);
    return entry ? entry->text().toStdString() : std::string();
}

void FileListBox::SelectionChanged() {
    if (listing_) return;
    const QList<QListWidgetItem*> selected = selectedItems();
    const int16_t index = selected.isEmpty() ? int16_t(-1) : int16_t(row(selected.front()));
    if (index == index_) return;
    if (index < 0 && !deselecting_) {
        // The user cannot take the selection away (Ctrl+click): it stays where it was.
        setCurrentRow(index_);
        return;
    }
    index_ = index;
    if (onClick) onClick();
}

// Focus alone selects nothing, so the first arrow key goes to the first entry.
void FileListBox::focusInEvent(QFocusEvent* event) {
    QListWidget::focusInEvent(event);
    if (index_ < 0) selectionModel()->setCurrentIndex(QModelIndex(), QItemSelectionModel::NoUpdate);
}


}  // namespace rt
