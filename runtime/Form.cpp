#include "runtime/Form.h"

#include <QCloseEvent>
#include <QIcon>
#include <QKeyEvent>
#include <QPalette>

#include "runtime/AccessibleRoles.h"
#include "runtime/QtWidget.h"
#include "runtime/ResolveColour.h"
#include "runtime/LogicalRect.h"
#include "runtime/Twips.h"
#include "runtime/WindowSystem.h"

namespace rt {

Form::Form() : QWidget(nullptr) { UseAccessibleRoles(); }

Parent::Parent(Form* form) : window_(InWidget(form).Window()) {}

Form::~Form() = default;

void Form::Load() {
    if (loaded_) return;
    loaded_ = true;  // before Form_Load, which may itself show the form
    Form_Load();
}

std::string Form::Caption() {
    Load();
    return windowTitle().toStdString();
}

void Form::SetCaption(const std::string& caption) {
    Load();
    setWindowTitle(QString::fromStdString(caption));
}

void Form::SetDesignCaption(const std::string& caption) { setWindowTitle(QString::fromStdString(caption)); }

void Form::Move(float left, float top) {
    Load();
    move(NearestLogical(QRect(ToPixels(left), ToPixelsY(top), 0, 0)).topLeft());
}

void Form::SetClientSize(float width, float height) {
    resize(NearestLogical(QRect(0, 0, ToPixels(width), ToPixelsY(height))).size());
    frame_.Resized(*this);
}

void Form::SetBackColor(uint32_t colour) {
    QPalette palette = this->palette();
    palette.setColor(QPalette::Window, ResolveColour(colour));
    setPalette(palette);
    setAutoFillBackground(true);
}

void Form::SetIcon(const std::string& resource) { setWindowIcon(QIcon(QString::fromStdString(resource))); }

void Form::SetDialogFrame() { frame_.Apply(*this); }

void Form::SetTabOrder(const std::vector<TabStop>& controls) {
    for (size_t i = 1; i < controls.size(); ++i) QWidget::setTabOrder(&controls[i - 1].side_->Widget(), &controls[i].side_->Widget());
}

void Form::Show(int style) {
    Load();
    if (!loaded_) return;  // Form_Load unloaded it again
    if (startCentred_ && !isVisible()) centring_.Begin(*this);
    if (style == 1) setWindowModality(Qt::ApplicationModal);
    // On Wayland the compositor places a window anyway: it gets its owner from the start.
    // On X11 it gets it once placed (KeepWithinReach), so that no window manager moves it.
    if (owner_ && OnWayland() && parentWidget() != owner_) setParent(owner_, windowFlags());
    if (frame_.On()) KeepOnScreen(*this);
    if (style == 1) KeepWithinReach(*this, owner_);
    if (startMaximized_ && !isVisible()) showMaximized(); else show();
    FocusFirstControl();
    if (style != 1) return;

    modal_.Run(*this);
}

void Form::Unload() {
    if (!loaded_) return;
    int16_t cancel = 0;
    Form_Unload(cancel);
    if (cancel != 0) return;
    loaded_ = false;
    hide();
    modal_.Quit();
}

void Form::FocusFirstControl() {
    if (focusWidget()) return;
    for (QWidget* w = nextInFocusChain(); w && w != this; w = w->nextInFocusChain()) {
        if ((w->focusPolicy() & Qt::TabFocus) && w->isVisibleTo(this) && w->isEnabled()) {
            w->setFocus(Qt::TabFocusReason);
            return;
        }
    }
}

bool Form::event(QEvent* event) {
    const bool handled = QWidget::event(event);
    switch (event->type()) {
    case QEvent::Move:
    case QEvent::Resize:
    case QEvent::WindowStateChange:
        // On Wayland KeepOnScreen answers these; undoing a maximise before the
        // compositor's answer would leave the window at odds with it.
        if (!OnWayland()) frame_.StateMayHaveChanged(*this);
        if (isWindow()) centring_.GeometryChanged(*this);
        break;
    case QEvent::Polish:
    case QEvent::ApplicationFontChange:
    case QEvent::StyleChange:
        captions_.Fit(*this);
        break;
    default:
        break;
    }
    return handled;
}

void Form::closeEvent(QCloseEvent* event) {
    event->ignore();
    Unload();
}

void Form::keyPressEvent(QKeyEvent* event) {
    if (keys_.Press(*event, focusWidget())) return;
    QWidget::keyPressEvent(event);
}

}  // namespace rt
