#include "runtime/DirListBox.h"

#include <QApplication>
#include <QDir>
#include <QFileInfo>
#include <QKeyEvent>
#include <QStyle>

#include "runtime/ControlGeometry.h"
#include "runtime/Drives.h"
#include "runtime/RuntimeError.h"

namespace rt {
namespace {

QString FromUtf8(const std::string& s) { return QString::fromUtf8(s.data(), static_cast<qsizetype>(s.size())); }

std::string Clean(const std::string& path) {
    return QDir::cleanPath(QFileInfo(FromUtf8(path)).absoluteFilePath()).toStdString();
}

}  // namespace

DirListBox::DirListBox(QWidget* parent) : Control<QListWidget>(parent) {
    setSelectionMode(QAbstractItemView::SingleSelection);
    try {
        Show(Clean(rtcCurrentDir()));
    } catch (const RuntimeError&) {
        Show("/");
    }
    connect(this, &QListWidget::itemDoubleClicked, this, &DirListBox::Open);
}

void DirListBox::SetPath(const std::string& path) {
    const std::string folder = Clean(path);
    if (folder == path_) return;
    Show(folder);
    if (onChange) onChange();
}

std::string DirListBox::List(int index) const {
    const QListWidgetItem* entry = item(index);
    return entry ? entry->data(Qt::UserRole).toString().toStdString() : std::string();
}

void DirListBox::Show(const std::string& folder) {
    const QString name = FromUtf8(folder);
    if (!QFileInfo(name).isDir()) throw RuntimeError("フォルダー[" + folder + "]が見つかりません。");
    path_ = folder;
    clear();

    // The chain from the drive's root down to the folder, each one step further in.
    const std::string drive = DriveOfPath(folder);
    const QString root = drive.empty() ? QStringLiteral("/") : FromUtf8(drive);
    QStringList chain;
    for (QString f = name; ; f = QFileInfo(f).path()) {
        chain.prepend(f);
        if (f == root || f == QStringLiteral("/")) break;
    }
    const QIcon open = style()->standardIcon(QStyle::SP_DirOpenIcon);
    const QIcon closed = style()->standardIcon(QStyle::SP_DirClosedIcon);
    const QString indent = QStringLiteral("  ");
    for (qsizetype depth = 0; depth < chain.size(); ++depth) {
        const QString text = depth == 0 ? chain[depth] : QFileInfo(chain[depth]).fileName();
        auto* entry = new QListWidgetItem(open, indent.repeated(depth) + text, this);
        entry->setData(Qt::UserRole, chain[depth]);
    }
    QListWidgetItem* shown = item(count() - 1);

    const QDir dir(name);
    const QFileInfoList subfolders =
        dir.entryInfoList(QDir::Dirs | QDir::NoDotAndDotDot, QDir::Name | QDir::IgnoreCase);
    for (const QFileInfo& sub : subfolders) {
        // QDir lets a link to a pipe through as neither file nor folder.
        if (!sub.isDir()) continue;
        auto* entry = new QListWidgetItem(closed, indent.repeated(chain.size()) + sub.fileName(), this);
        entry->setData(Qt::UserRole, sub.absoluteFilePath());
    }
    setCurrentItem(shown);
}

void DirListBox::Open(QListWidgetItem* entry) {
    if (!entry) return;
    const std::string folder = entry->data(Qt::UserRole).toString().toStdString();
    try {
        SetPath(folder);
    } catch (const RuntimeError&) {
        // Gone since it was listed: list what is there now.
        try {
            Show(std::string(path_));
        } catch (const RuntimeError&) {
        }
    }
}

void DirListBox::keyPressEvent(QKeyEvent* event) {
    if (event->key() == Qt::Key_Return || event->key() == Qt::Key_Enter) {
        Open(currentItem());
        return;
    }
    QListWidget::keyPressEvent(event);
}


}  // namespace rt
