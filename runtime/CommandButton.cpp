#include "runtime/CommandButton.h"

#include <QApplication>

#include "runtime/Twips.h"

namespace rt {
bool CommandButton::BlockedByAModalWindow() const {
    const QWidget* modal = QApplication::activeModalWidget();
    return modal && modal != window();
}

CommandButton::CommandButton(Parent parent) : Control<QPushButton>(parent.Widget()) {
    setAutoDefault(false);
    connect(QtWidget(), &QPushButton::clicked, QtWidget(), [this] {
        // An access key clicks its button a moment later, once the pressed look has
        // shown, and Qt clicks it even if it was disabled in between (a run started
        // by an earlier key, say) or a modal window opened over it (Save's message).
        // Such a button takes no click from the user; it takes none this way either.
        if (!isEnabled() || BlockedByAModalWindow()) return;
        if (onClick) onClick();
    });
}

std::string CommandButton::Caption() const { return text().toStdString(); }
void CommandButton::SetCaption(const std::string& caption) { setText(QString::fromStdString(caption)); }

}  // namespace rt
