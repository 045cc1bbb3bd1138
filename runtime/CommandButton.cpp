#include "runtime/CommandButton.h"

#include "runtime/Twips.h"

namespace rt {

CommandButton::CommandButton(Parent parent) : Control<QPushButton>(parent.Widget()) {
    setAutoDefault(false);
    connect(QtWidget(), &QPushButton::clicked, QtWidget(), [this] {
        if (onClick) onClick();
    });
}

std::string CommandButton::Caption() const { return text().toStdString(); }
void CommandButton::SetCaption(const std::string& caption) { setText(QString::fromStdString(caption)); }



}  // namespace rt
