#include "runtime/Form.h"

#include <QCloseEvent>
#include <QEventLoop>
#include <QGuiApplication>
#include <QIcon>
#include <QKeyEvent>
#include <QPointer>
#include <QPalette>
#include <QScreen>

#include "runtime/CommandButton.h"
#include "runtime/SystemColours.h"
#include "runtime/Twips.h"

namespace rt {

Form::Form() : QWidget(nullptr) {}

Form::~Form() {
    if (modalLoop_) modalLoop_->quit();
}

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
    move(ToPixels(left), ToPixels(top));
}

void Form::SetClientSize(float width, float height) { resize(ToPixels(width), ToPixels(height)); }

void Form::SetBackColor(uint32_t colour) {
    QPalette palette = this->palette();
    palette.setColor(QPalette::Window, ResolveColour(colour));
    setPalette(palette);
    setAutoFillBackground(true);
}

void Form::SetIcon(const std::string& resource) { setWindowIcon(QIcon(QString::fromStdString(resource))); }

void Form::SetDialogFrame() {
    setWindowFlags(Qt::Dialog | Qt::CustomizeWindowHint | Qt::WindowTitleHint | Qt::WindowCloseButtonHint);
}

void Form::SetTabOrder(const std::vector<QWidget*>& controls) {
    for (size_t i = 1; i < controls.size(); ++i) QWidget::setTabOrder(controls[i - 1], controls[i]);
}

void Form::Show(int style) {
    Load();
    if (!loaded_) return;  // Form_Load unloaded it again
    if (startCentred_ && !isVisible()) {
        if (const QScreen* screen = QGuiApplication::primaryScreen()) {
            QRect frame(QPoint(), size());
            frame.moveCenter(screen->geometry().center());
            move(frame.topLeft());
        }
    }
    if (style == 1) setWindowModality(Qt::ApplicationModal);
    if (startMaximized_ && !isVisible()) showMaximized(); else show();
    FocusFirstControl();
    if (style != 1) return;

    QEventLoop loop;
    modalLoop_ = &loop;
    // An unloaded form may already be deleted (deleteLater) when the loop returns.
    const QPointer<Form> self(this);
    loop.exec(QEventLoop::DialogExec);
    if (self) modalLoop_ = nullptr;
}

void Form::Unload() {
    if (!loaded_) return;
    int16_t cancel = 0;
    Form_Unload(cancel);
    if (cancel != 0) return;
    loaded_ = false;
    hide();
    if (modalLoop_) modalLoop_->quit();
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

void Form::closeEvent(QCloseEvent* event) {
    event->ignore();
    Unload();
}

void Form::keyPressEvent(QKeyEvent* event) {
    auto press = [](CommandButton* b) {
        if (!b || !b->isEnabled() || !b->isVisible()) return false;
        b->click();
        return true;
    };
    switch (event->key()) {
    case Qt::Key_Return:
    case Qt::Key_Enter:
        if (press(qobject_cast<CommandButton*>(focusWidget())) || press(defaultButton_)) return;
        break;
    case Qt::Key_Escape:
        if (press(cancelButton_)) return;
        break;
    default:
        break;
    }
    QWidget::keyPressEvent(event);
}

}  // namespace rt
