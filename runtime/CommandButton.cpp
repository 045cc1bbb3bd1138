#include "runtime/CommandButton.h"

#include <QApplication>

#include "runtime/CommandButtonWidget.h"

namespace rt {

CommandButton::CommandButton(Parent parent) : CommandButton(new CommandButtonWidget(parent)) {}
CommandButton::CommandButton(CommandButtonWidget* widget)
    : Control(widget), onClick(widget->onClick), widget_(*widget) {}

std::string CommandButton::Caption() const { return widget_.Caption(); }
void CommandButton::SetCaption(const std::string& caption) { widget_.SetCaption(caption); }
bool CommandButton::Enabled() const { return widget_.isEnabled(); }
void CommandButton::SetEnabled(bool enabled) { widget_.setEnabled(enabled); }

bool CommandButtonWidget::BlockedByAModalWindow() const {
    const QWidget* modal = QApplication::activeModalWidget();
    return modal && modal != window();
}

CommandButtonWidget::CommandButtonWidget(Parent parent) : ControlWidget(parent) {
    setAutoDefault(false);
    connect(this, &QPushButton::clicked, this, [this] {
        // An access key clicks its button a moment later, once the pressed look has
        // shown, and Qt clicks it even if it was disabled in between (a run started
        // by an earlier key, say) or a modal window opened over it (Save's message).
        // Such a button takes no click from the user; it takes none this way either.
        if (!isEnabled() || BlockedByAModalWindow()) return;
        if (onClick) onClick();
    });
}

std::string CommandButtonWidget::Caption() const { return text().toStdString(); }
void CommandButtonWidget::SetCaption(const std::string& caption) { setText(QString::fromStdString(caption)); }

}  // namespace rt
