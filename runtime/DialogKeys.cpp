/*
 * Turns Return, Enter and Escape into button clicks and reports whether a button was clicked, so
 * the caller can tell a used key from an unused one.
 */
#include "runtime/DialogKeys.h"

#include <QKeyEvent>
#include <QPushButton>

#include "runtime/CommandButton.h"
#include "runtime/QtWidget.h"

namespace rt {
namespace {

bool Click(CommandButton* b) {
    if (!b) return false;
    QPushButton& widget = WidgetOf(*b);
    // Tested here because click() on a disabled button does nothing silently, and Press needs
    // false to try the next button.
    if (!widget.isEnabled() || !widget.isVisible()) return false;
    widget.click();
    return true;
}

}  // namespace

void DialogKeys::SetDefaultButton(CommandButton* button) {
    // The previous default is dereferenced, so it must still exist when the default changes.
    if (defaultButton_) WidgetOf(*defaultButton_).setDefault(false);
    defaultButton_ = button;
    if (button) WidgetOf(*button).setDefault(true);
}

bool DialogKeys::Press(const QKeyEvent& event, QWidget* focus) const {
    switch (event.key()) {
    case Qt::Key_Return:
    case Qt::Key_Enter:
        // The focused button comes first; if it is disabled, or the focus yields no button, the
        // default one is tried.
        return Click(ControlOf<CommandButton>(focus)) || Click(defaultButton_);
    case Qt::Key_Escape:
        return Click(cancelButton_);
    default:
        return false;
    }
}

}  // namespace rt
