#include "runtime/FileListBox.h"

#include <QDir>
#include <QFileInfo>
#include <QRegularExpression>

#include "runtime/ControlGeometry.h"
#include "runtime/Drives.h"

namespace rt {
namespace {

QString FromUtf8(const std::string& s) { return QString::fromUtf8(s.data(), static_cast<qsizetype>(s.size())); }

// "*.*" matches every name, with or without a dot, as on the platform the patterns come from.
QRegularExpression PatternRegex(const QString& pattern) {
    if (pattern == QStringLiteral("*.*")) return QRegularExpression(QStringLiteral(".*"), QRegularExpression::DotMatchesEverythingOption);
    return QRegularExpression(QRegularExpression::wildcardToRegularExpression(pattern),
                              QRegularExpression::CaseInsensitiveOption | QRegularExpression::DotMatchesEverythingOption);
}

}  // namespace

FileListBox::FileListBox(QWidget* parent) : QListWidget(parent) {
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
    std::vector<QRegularExpression> patterns;
    for (const QString& p : FromUtf8(pattern_).split(QLatin1Char(';'), Qt::SkipEmptyParts))
        patterns.push_back(PatternRegex(p.trimmed()));

    listing_ = true;
    clear();
    index_ = -1;
    // Without QDir::System, pipes, sockets and devices are not listed, and nothing is opened.
    const QFileInfoList entries = QDir(FromUtf8(path_)).entryInfoList(QDir::Files, QDir::Name | QDir::IgnoreCase);
    for (const QFileInfo& entry : entries) {
        if (!entry.isFile()) continue;
        const QString name = entry.fileName();
        for (const QRegularExpression& p : patterns) {
            if (p.match(name).hasMatch()) {
                addItem(name);
                break;
            }
        }
    }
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

void FileListBox::Move(float left, float top, float width, float height) { MoveControl(*this, left, top, width, height); }
float FileListBox::Left() const { return LeftOf(*this); }
float FileListBox::Top() const { return TopOf(*this); }
float FileListBox::Width() const { return WidthOf(*this); }
float FileListBox::Height() const { return HeightOf(*this); }

}  // namespace rt
