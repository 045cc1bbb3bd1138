#pragma once
// A form reached through one shared reference: the first use after the form
// was discarded makes a new one, so each use after a Clear starts afresh.
#include <memory>
#include <utility>

#include "runtime/Form.h"

namespace rt {

template <class T>
class FormReference {
public:
    // The form, made from these arguments when there is none.
    template <class... Args>
    T& Use(Args&&... args) {
        if (!Get()) {
            form_ = new T(std::forward<Args>(args)...);
            alive_ = static_cast<Form*>(form_)->alive_;
        }
        return *form_;
    }

    // The form, or nullptr when there is none.
    T* Get() const { return alive_.expired() ? nullptr : form_; }

    // Discards the form. It is deleted only once control is back in the event
    // loop and no wait runs, so a form may clear its own reference from its
    // Form_Unload, even while one of its handlers waits.
    void Clear() {
        if (T* form = Get()) {
            alive_.reset();
            form_ = nullptr;
            rt::DeleteLater(*form);
        }
    }

private:
    T* form_ = nullptr;
    std::weak_ptr<const bool> alive_;  // tells when the form has gone
};

}  // namespace rt
