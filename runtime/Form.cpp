/*
 * Ties a Form to its FormWindow and carries the form from Load through Show to Unload. The two
 * objects point at each other, and whichever is destroyed first clears both pointers before it
 * deletes the other. A modal Show goes on into the window's modal loop, which Unload and the
 * window's destructor both tell to quit. The close box arrives at closeEvent and from there at
 * Unload, so Form_Unload can refuse either way. Window events are passed on to the helpers for
 * frame, centring, captions and keys.
 */
#include "runtime/Form.h"

#include <QCloseEvent>
#include <QIcon>
#include <QKeyEvent>
#include <QPalette>

#include "runtime/AccessibleRoles.h"
#include "runtime/FormWindow.h"
#include "runtime/LocalWait.h"
#include "runtime/LogicalRect.h"
#include "runtime/QtWidget.h"
#include "runtime/ResolveColour.h"
#include "runtime/Twips.h"
#include "runtime/WindowSystem.h"

namespace rt {

Form::Form() : window_(new FormWindow(*this)) { UseAccessibleRoles(); }

FormWindow::FormWindow(Form& form) : QWidget(nullptr), form_(&form) {}

Parent::Parent(Form* form) : window_(InWidget(&form->window_->ClientArea()).Window()) {}

Form::~Form() {
    if (FormWindow* window = window_) {
        // Both links are cut before the delete, so ~FormWindow finds no form and does not delete
        // this one a second time. When the window went first, window_ is already null here.
        window_ = nullptr;
        window->form_ = nullptr;
        delete window;
    }
}

FormWindow::~FormWindow() {
    modal_.Quit();
    if (Form* form = form_) {
        form_ = nullptr;
        form->window_ = nullptr;
        delete form;
    }
}

void DeleteLater(Form& form) { DeleteLater(form.window_); }

void Form::Load() {
    if (loaded_) return;
    loaded_ = true;  // before Form_Load, which may itself show the form
    Form_Load();
}

std::string Form::Caption() {
    Load();
    return window_->windowTitle().toStdString();
}

void Form::SetCaption(const std::string& caption) {
    Load();
    window_->setWindowTitle(QString::fromStdString(caption));
}

// Unlike SetCaption this must not load: in a constructor Form_Load would run before the derived
// form is complete.
void Form::SetDesignCaption(const std::string& caption) { window_->setWindowTitle(QString::fromStdString(caption)); }

void Form::Move(float left, float top) {
    // Loading first means that a position set in Form_Load does not replace the one asked for
    // here.
    Load();
    window_->move(NearestLogical(QRect(ToPixels(left), ToPixelsY(top), 0, 0)).topLeft());
}

void Form::SetClientSize(float width, float height) {
    window_->frame_.Resize(*window_, NearestLogical(QRect(0, 0, ToPixels(width), ToPixelsY(height))).size());
}

void Form::SetBackColor(uint32_t colour) {
    QPalette palette = window_->palette();
    palette.setColor(QPalette::Window, ResolveColour(colour));
    window_->setPalette(palette);
    window_->setAutoFillBackground(true);
}

void Form::SetIcon(const std::string& resource) { window_->setWindowIcon(QIcon(QString::fromStdString(resource))); }

void Form::SetDialogFrame() { window_->frame_.Apply(*window_); }

void Form::SetTabOrder(const std::vector<TabStop>& controls) {
    // Qt links controls in pairs, so A, B, C takes the calls (A, B) and (B, C); a list of one or
    // none does nothing.
    for (size_t i = 1; i < controls.size(); ++i)
        QWidget::setTabOrder(&controls[i - 1].side_->Widget(), &controls[i].side_->Widget());
}

void Form::SetDefaultButton(CommandButton* button) { window_->keys_.SetDefaultButton(button); }
void Form::SetCancelButton(CommandButton* button) { window_->keys_.SetCancelButton(button); }

void Form::Show(int style) {
    Load();
    if (!loaded_) return;  // Form_Load unloaded it again
    FormWindow& window = *window_;
    QWidget* owner = owner_ ? owner_->window_ : nullptr;
    // A form already on the screen is left where the user has put it.
    if (startCentred_ && !window.isVisible()) window.centring_.Begin(window);
    // Qt applies a change of modality only when a window is next shown, so it is set before show.
    if (style == 1) window.setWindowModality(Qt::ApplicationModal);
    // On Wayland the compositor places a window anyway: it gets its owner from the start.
    // On X11 it gets it once placed (KeepWithinReach), so that no window manager moves it.
    if (owner && OnWayland() && window.parentWidget() != owner) window.setParent(owner, window.windowFlags());
    if (window.frame_.On()) KeepOnScreen(window);
    if (style == 1) KeepWithinReach(window, owner);
    else KeepUpWhileBlocked(window);
    if (startMaximized_ && !window.isVisible()) window.showMaximized(); else window.show();
    FocusFirstControl();
    if (style != 1) return;

    window.modal_.Run(window);
}

void Form::Unload() {
    if (!loaded_) return;
    int16_t cancel = 0;
    Form_Unload(cancel);
    // A nonzero Cancel leaves the form loaded and visible, and a modal Show goes on running.
    if (cancel != 0) return;
    loaded_ = false;
    // The window is hidden, not deleted, so the next use of the form runs Form_Load again on the
    // same window and controls.
    window_->hide();
    window_->modal_.Quit();
}

void Form::FocusFirstControl() {
    QWidget* window = window_;
    // A control that was given the focus earlier, for example in Form_Load, keeps it.
    if (window->focusWidget()) return;
    // The focus chain is a ring, so coming back to the window means that no control qualified.
    for (QWidget* w = window->nextInFocusChain(); w && w != window; w = w->nextInFocusChain()) {
        if ((w->focusPolicy() & Qt::TabFocus) && w->isVisibleTo(window) && w->isEnabled()) {
            w->setFocus(Qt::TabFocusReason);
            return;
        }
    }
}

bool FormWindow::event(QEvent* event) {
    // The base class acts first, so the helpers below see the window after Qt's own handling; they
    // do not change the result.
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

void FormWindow::closeEvent(QCloseEvent* event) {
    // An accepted close would make Qt hide the window even if Form_Unload cancels; hiding is left
    // to Unload.
    event->ignore();
    if (form_) form_->Unload();
}

void FormWindow::keyPressEvent(QKeyEvent* event) {
    // Keys that Press does not take go on to Qt's own handling.
    if (keys_.Press(*event, focusWidget())) return;
    QWidget::keyPressEvent(event);
}

}  // namespace rt
