#include "runtime/CommandButton.h"

#include "runtime/Twips.h"

namespace rt {

CommandButton::CommandButton(Parent parent) : Control<QPushButton>(parent.Widget()) {
    setAutoDefault(false);
    connect(QtWidget(), &QPushButton::clicked, QtWidget(), [this] {
        // An access key clicks its button a moment later, once the pressed look has
        // shown, and Qt clicks it even if it was disabled in between (a run started
        // by an earlier key, say). A disabled button never acts.
        if (!isEnabled()) return;
        if (onClick) onClick();
    });
}

std::string CommandButton::Caption() const { return text().toStdString(); }
void CommandButton::SetCaption(const std::string& caption) { setText(QString::fromStdString(caption)); }

}  // namespace rt
