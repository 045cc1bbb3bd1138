#pragma once
// A window. A form is loaded (Form_Load runs) the first time it is used: by
// Load, Caption, Move or Show. Unload runs Form_Unload and closes it; the
// window's close box takes the same road.
#include <QWidget>
#include <cstdint>
#include <string>
#include <vector>

#include "runtime/CaptionFitting.h"
#include "runtime/DialogFrame.h"
#include "runtime/DialogKeys.h"
#include "runtime/FrameCentring.h"
#include "runtime/ModalLoop.h"

namespace rt {

class CommandButton;
class TabStop;

// The form's window is the run time's own: the program sees the form only.
class Form : private QWidget {
    Q_OBJECT
    friend class Parent;
    friend struct WidgetAccess;
    template <class T>
    friend class FormReference;

public:
    Form();
    ~Form() override;

    void Load();
    bool Loaded() const { return loaded_; }

    std::string Caption();
    void SetCaption(const std::string& caption);

    // The window's top-left corner on the screen, in twips.
    void Move(float left, float top);

    // Style 0 shows the form and returns; style 1 shows it modal and returns
    // only when it has been unloaded. No other window takes input meanwhile.
    void Show(int style = 0);

    void Unload();

protected:
    // Design-time settings, for the forms' constructors; they load nothing.
    void SetDesignCaption(const std::string& caption);
    void SetClientSize(float width, float height);
    void SetBackColor(uint32_t colour);
    void SetIcon(const std::string& resource);
    void SetStartMaximized(bool maximized) { startMaximized_ = maximized; }
    void SetStartCentred(bool centred) { startCentred_ = centred; }
    // A dialog's frame: title bar and close box only, at the client size set
    // (before or after) and no other: requests to resize, maximise or minimise
    // it are refused or undone.
    void SetDialogFrame();
    void SetTabOrder(const std::vector<TabStop>& controls);
    // Enter presses the default button (or the focused button), which is drawn
    // as the default; Esc presses the cancel button.
    void SetDefaultButton(CommandButton* button) { keys_.SetDefaultButton(button); }
    void SetCancelButton(CommandButton* button) { keys_.SetCancelButton(button); }
    // The window this one belongs to: the window manager or compositor keeps it
    // above its owner and raises it with it.
    void SetOwner(Form& owner) { owner_ = &owner; }

    virtual void Form_Load() {}
    virtual void Form_Unload(int16_t& Cancel) { (void)Cancel; }

    bool event(QEvent* event) override;
    void closeEvent(QCloseEvent* event) override;
    void keyPressEvent(QKeyEvent* event) override;

private:
    void FocusFirstControl();

    bool loaded_ = false;  // Load has run and Unload not since
    bool startMaximized_ = false;
    bool startCentred_ = false;
    Form* owner_ = nullptr;
    CaptionFitting captions_;
    DialogFrame frame_;
    FrameCentring centring_;
    DialogKeys keys_;
    ModalLoop modal_;  // last: destroyed first, so the loop ends before the rest goes
};

}  // namespace rt
