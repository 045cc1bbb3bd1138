#pragma once
// A form reached through one shared reference: the first use after the form
// was discarded makes a new one, so each use after a Clear starts afresh.
#include <QPointer>
#include <utility>

#include "runtime/LocalWait.h"

namespace rt {

template <class T>
class FormReference {
public:
    // The form, made from these arguments when there is none.
    template <class... Args>
    T& Use(Args&&... args) {
        if (!form_) form_ = new T(std::forward<Args>(args)...);
        return *form_;
    }

    // The form, or nullptr when there is none.
    T* Get() const { return form_.data(); }

    // Discards the form. It is deleted only once control is back in the event
    // loop and no wait runs, so a form may clear its own reference from its
    // Form_Unload, even while one of its handlers waits.
    void Clear() {
        if (T* form = form_.data()) {
            form_.clear();
            rt::DeleteLater(form);
        }
    }

private:
    QPointer<T> form_;
};

}  // namespace rt
