#pragma once
// The widget behind a DirListBox (runtime/DirListBox.h), for the run time and its tests.
#include <QListWidget>
#include <functional>
#include <string>
#include <vector>

#include "runtime/ControlWidget.h"
#include "runtime/Result.h"

namespace rt {

class DirListBoxWidget : public ControlWidget<QListWidget> {
    Q_OBJECT
public:
    explicit DirListBoxWidget(Parent parent);

    // The full path of the folder shown.
    std::string Path() const { return path_; }
    // Shows the folder. Fails, changing nothing, when there is no such folder
    // or it cannot be listed; the reason is the message for it.
    Result<void> SetPath(const std::string& path);

    // The entries as listed, each a full path: the chain first, then the subfolders.
    int ListCount() const { return count(); }
    std::string List(int index) const;


    std::function<void()> onChange;

protected:
    void keyPressEvent(QKeyEvent* event) override;

private:
    // Lists the folder, or fails with nothing changed. With orChainOnly, a
    // folder that cannot be listed shows its chain alone.
    Result<void> Show(const std::string& folder, bool orChainOnly = false);
    void Open(QListWidgetItem* item);
    // Adds an entry showing the name indented by the spaces.
    void Entry(const QIcon& icon, const QString& indent, const QString& name);

    std::string path_;
    std::vector<std::string> paths_;  // each entry's full path, in bytes
};

}  // namespace rt
