#pragma once
// A window. A form is loaded (Form_Load runs) the first time it is used: by
// Load, Caption, Move or Show. Unload runs Form_Unload and closes it; the
// window's close box takes the same road.
#include <cstdint>
#include <memory>
#include <string>
#include <vector>

namespace rt {

class CommandButton;
class FormWindow;
class TabStop;

// The form's window is the run time's own (runtime/FormWindow.h): the program
// sees the form only. A form and its window go together: deleting either
// deletes the other.
class Form {
    friend class FormWindow;
    friend class Parent;
    friend struct WidgetAccess;
    template <class T>
    friend class FormReference;
    friend void DeleteLater(Form& form);

public:
    Form();
    virtual ~Form();
    Form(const Form&) = delete;
    Form& operator=(const Form&) = delete;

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
    // it are refused or undone. Set before the controls are made: on native
    // Wayland they go below the program's own title bar.
    void SetDialogFrame();
    void SetTabOrder(const std::vector<TabStop>& controls);
    // Enter presses the default button (or the focused button), which is drawn
    // as the default; Esc presses the cancel button.
    void SetDefaultButton(CommandButton* button);
    void SetCancelButton(CommandButton* button);
    // The window this one belongs to: the window manager or compositor keeps it
    // above its owner and raises it with it.
    void SetOwner(Form& owner) { owner_ = &owner; }

    virtual void Form_Load() {}
    virtual void Form_Unload(int16_t& Cancel) { (void)Cancel; }

private:
    void FocusFirstControl();

    FormWindow* window_;  // null once the window is being deleted
    // Lives as long as the form: a FormReference tells by it that the form has gone.
    std::shared_ptr<const bool> alive_ = std::make_shared<const bool>(true);
    bool loaded_ = false;  // Load has run and Unload not since
    bool startMaximized_ = false;
    bool startCentred_ = false;
    Form* owner_ = nullptr;
};

// Deletes the form once control is back in the event loop and no wait runs
// (runtime/LocalWait.h), so a form may be discarded from its own handler.
void DeleteLater(Form& form);

}  // namespace rt
