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

    // Each does what the control's member of that name says (runtime/DirListBox.h);
    // the control forwards to it, and the handler lives here, where the events come.
    std::string Path() const { return path_; }
    Result<void> SetPath(const std::string& path);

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
