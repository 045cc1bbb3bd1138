#pragma once
// The window behind a Form (runtime/Form.h), for the run time and its tests.
#include <QWidget>

#include "runtime/CaptionFitting.h"
#include "runtime/DialogFrame.h"
#include "runtime/DialogKeys.h"
#include "runtime/Form.h"
#include "runtime/FrameCentring.h"
#include "runtime/ModalLoop.h"

namespace rt {

class FormWindow : public QWidget {
    Q_OBJECT
public:
    explicit FormWindow(Form& form);
    // Deletes the form too, unless the form is what is being deleted.
    ~FormWindow() override;

    // The form of this window; null while it is being deleted.
    Form* OwnForm() const { return form_; }
    // Where the form's controls go (below the own title bar of a dialog on native Wayland).
    QWidget& ClientArea() { return frame_.ClientArea(*this); }

protected:
    bool event(QEvent* event) override;
    void closeEvent(QCloseEvent* event) override;
    void keyPressEvent(QKeyEvent* event) override;

private:
    friend class Form;

    Form* form_;
    CaptionFitting captions_;
    DialogFrame frame_;
    FrameCentring centring_;
    DialogKeys keys_;
    ModalLoop modal_;  // last: destroyed first, so the loop ends before the rest goes
};

}  // namespace rt
