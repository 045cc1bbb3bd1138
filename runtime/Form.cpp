#include "runtime/Form.h"

#include <QAbstractButton>
#include <QApplication>
#include <QCheckBox>
#include <QCloseEvent>
#include <QFontMetrics>
#include <QStyle>
#include <QStyleOptionButton>
#include <QEventLoop>
#include <QGuiApplication>
#include <QIcon>
#include <QKeyEvent>
#include <QPointer>
#include <QPalette>
#include <QScreen>

#include "runtime/CommandButton.h"
#include "runtime/QtWidget.h"
#include "runtime/SystemColours.h"
#include "runtime/Twips.h"

namespace rt {
namespace {

// The forms were laid out for captions of this size.
constexpr double kDesignPointSize = 9;
// Below this a caption is no longer read comfortably; nothing goes smaller.
constexpr double kSmallestPointSize = 6;

// The caption as drawn: "&&" shows one "&", a single "&" only marks the access key.
QString ShownCaption(const QString& caption) {
    QString shown;
    for (qsizetype i = 0; i < caption.size(); ++i) {
        if (caption[i] == u'&' && i + 1 < caption.size()) ++i;
        shown += caption[i];
    }
    return shown;
}

// The width the style leaves for the caption inside the control.
int CaptionRoom(QAbstractButton& button) {
    QStyleOptionButton option;
    option.initFrom(&button);
    option.text = button.text();
    const bool check = qobject_cast<QCheckBox*>(&button) != nullptr;
    return button.style()
        ->subElementRect(check ? QStyle::SE_CheckBoxContents : QStyle::SE_PushButtonContents, &option, &button)
        .width();
}

double PointSize(const QFont& font) {
    if (font.pointSizeF() > 0) return font.pointSizeF();
    return font.pixelSize() > 0 ? font.pixelSize() * 72.0 / 96.0 : kDesignPointSize;
}

QFont AtSize(QFont font, double points) {
    font.setPointSizeF(points);
    return font;
}

}  // namespace

Form::Form() : QWidget(nullptr) {}

Parent::Parent(Form* form) : widget_(form) {}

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
    move(NearestLogical(QRect(ToPixels(left), ToPixelsY(top), 0, 0)).topLeft());
}

void Form::SetClientSize(float width, float height) {
    resize(NearestLogical(QRect(0, 0, ToPixels(width), ToPixelsY(height))).size());
    if (dialogFrame_) setFixedSize(size());
}

void Form::SetBackColor(uint32_t colour) {
    QPalette palette = this->palette();
    palette.setColor(QPalette::Window, ResolveColour(colour));
    setPalette(palette);
    setAutoFillBackground(true);
}

void Form::SetIcon(const std::string& resource) { setWindowIcon(QIcon(QString::fromStdString(resource))); }

void Form::SetDialogFrame() {
    setWindowFlags(Qt::Dialog | Qt::CustomizeWindowHint | Qt::WindowTitleHint | Qt::WindowCloseButtonHint);
    // Equal minimum and maximum sizes tell the window manager to offer no resizing or maximising.
    dialogFrame_ = true;
    setFixedSize(size());
}

void Form::KeepDialogFrame() {
    // A minimised modal dialog would leave the program with no window that takes
    // input; a maximised one would stretch a fixed design. Both are undone.
    if (!dialogFrame_ || !(windowState() & (Qt::WindowMinimized | Qt::WindowMaximized | Qt::WindowFullScreen))) return;
    setWindowState(windowState() & ~(Qt::WindowMinimized | Qt::WindowMaximized | Qt::WindowFullScreen));
    if (isVisible()) {
        show();
        raise();
        activateWindow();
    }
}

void Form::SetDefaultButton(CommandButton* button) {
    if (defaultButton_) WidgetOf(*defaultButton_).setDefault(false);
    defaultButton_ = button;
    if (button) WidgetOf(*button).setDefault(true);
}

void Form::SetTabOrder(const std::vector<TabStop>& controls) {
    for (size_t i = 1; i < controls.size(); ++i) QWidget::setTabOrder(controls[i - 1].widget_, controls[i].widget_);
}

void Form::Show(int style) {
    Load();
    if (!loaded_) return;  // Form_Load unloaded it again
    if (startCentred_ && !isVisible()) {
        // The frame is not known before the window manager has drawn it: centre
        // the client for now, the whole window once it is framed (CentreFrame).
        move(CentredCorner(size()));
        centreFrame_ = true;
        restoredSize_ = size();
    }
    if (style == 1) setWindowModality(Qt::ApplicationModal);
    if (startMaximized_ && !isVisible()) showMaximized(); else show();
    FocusFirstControl();
    if (style != 1) return;

    QEventLoop loop;
    modalLoop_ = &loop;
    // An unloaded form may already be deleted (deleteLater) when the loop returns.
    const QPointer<QWidget> self(this);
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

QPoint Form::CentredCorner(const QSize& frame) const {
    const QScreen* screen = this->screen() ? this->screen() : QGuiApplication::primaryScreen();
    if (!screen) return pos();
    const QRect area = screen->geometry();
    return QPoint(area.x() + (area.width() - frame.width()) / 2, area.y() + (area.height() - frame.height()) / 2);
}

// The restored window is centred as the window manager draws it, frame and
// all; a maximised window waits until it is restored. Once only: after that
// the window stays where the user puts it.
void Form::CentreFrame() {
    if (!centreFrame_ || !isVisible() || isMaximized() || isMinimized() || isFullScreen()) return;
    // The state changes before the size: wait for the restored size and its frame.
    if (size() != restoredSize_) return;
    const QRect frame = frameGeometry();
    if (frame.size() == size()) return;  // not framed yet
    centreFrame_ = false;
    const QPoint corner = CentredCorner(frame.size());
    if (frame.topLeft() != corner) move(corner);
}

bool Form::event(QEvent* event) {
    const bool handled = QWidget::event(event);
    switch (event->type()) {
    case QEvent::Move:
    case QEvent::Resize:
    case QEvent::WindowStateChange:
        if (dialogFrame_)
            QMetaObject::invokeMethod(
                static_cast<QWidget*>(this), [this] { KeepDialogFrame(); }, Qt::QueuedConnection);
        if (isWindow()) CentreFrame();
        break;
    case QEvent::Polish:
    case QEvent::ApplicationFontChange:
    case QEvent::StyleChange:
        FitCaptions();
        break;
    default:
        break;
    }
    return handled;
}

void Form::FitCaptions() {
    if (fitting_) return;
    fitting_ = true;
    const QList<QAbstractButton*> captioned = findChildren<QAbstractButton*>();
    // Each control's own desktop font: what it shows when no size is forced on it.
    std::vector<QFont> desktop;
    for (QAbstractButton* button : captioned) desktop.push_back(QApplication::font(button));
    auto fitsAt = [&](double points) {
        for (size_t i = 0; i < desktop.size(); ++i) {
            const QFont font = points > 0 ? AtSize(desktop[i], points) : desktop[i];
            if (QFontMetrics(font).horizontalAdvance(ShownCaption(captioned[i]->text())) > CaptionRoom(*captioned[i]))
                return false;
        }
        return true;
    };
    // 0 keeps the desktop's size; else the design's, then half a point less at a time.
    double points = 0;
    if (!fitsAt(0)) {
        double largest = kDesignPointSize;
        for (const QFont& font : desktop) largest = std::min(largest, PointSize(font));
        points = largest;
        while (points > kSmallestPointSize && !fitsAt(points)) points -= 0.5;
    }
    for (size_t i = 0; i < desktop.size(); ++i) {
        const QFont font = points > 0 ? AtSize(desktop[i], points) : desktop[i];
        if (captioned[i]->font() != font || captioned[i]->testAttribute(Qt::WA_SetFont) != (points > 0))
            captioned[i]->setFont(points > 0 ? font : QFont());
    }
    fitting_ = false;
}

void Form::closeEvent(QCloseEvent* event) {
    event->ignore();
    Unload();
}

void Form::keyPressEvent(QKeyEvent* event) {
    auto press = [](CommandButton* b) {
        if (!b) return false;
        QPushButton& widget = WidgetOf(*b);
        if (!widget.isEnabled() || !widget.isVisible()) return false;
        widget.click();
        return true;
    };
    switch (event->key()) {
    case Qt::Key_Return:
    case Qt::Key_Enter:
        if (press(ControlOf<CommandButton>(focusWidget())) || press(defaultButton_)) return;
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
