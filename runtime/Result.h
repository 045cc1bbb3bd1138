#pragma once
// What an operation of the run time gives when it can fail: its value, or a
// Failure with a reason a person can read (UTF-8, Japanese where the user sees
// it). Loading, saving, listing and the drives all answer this way; the caller
// decides whether the reason is shown, and nothing that fails shows anything.
//
//     const rt::Result<void> saved = rt::SavePicture(picture, path);
//     if (!saved) return Tell(saved.Reason());
//
// A Result must be looked at: dropping one unread is a compile-time warning.
// Taking the value of a failure raises RuntimeError with its reason, as a run-
// time error a caller did not expect.
#include <string>
#include <utility>
#include <variant>

#include "runtime/RuntimeError.h"

namespace rt {

struct Failure {
    std::string reason;
};

template <class T>
class [[nodiscard]] Result {
public:
    Result(T value) : state_(std::in_place_index<0>, std::move(value)) {}
    Result(Failure failure) : state_(std::in_place_index<1>, std::move(failure)) {}

    bool Ok() const { return state_.index() == 0; }
    explicit operator bool() const { return Ok(); }

    const T& Value() const {
        if (!Ok()) throw RuntimeError(Reason());
        return std::get<0>(state_);
    }
    T& Value() {
        if (!Ok()) throw RuntimeError(Reason());
        return std::get<0>(state_);
    }
    T ValueOr(T other) const { return Ok() ? std::get<0>(state_) : std::move(other); }

    // Only when not Ok.
    const std::string& Reason() const { return std::get<1>(state_).reason; }
    const Failure& Error() const { return std::get<1>(state_); }

private:
    std::variant<T, Failure> state_;
};

template <>
class [[nodiscard]] Result<void> {
public:
    Result() = default;
    Result(Failure failure) : failure_(std::move(failure)), ok_(false) {}

    bool Ok() const { return ok_; }
    explicit operator bool() const { return Ok(); }

    // Only when not Ok.
    const std::string& Reason() const { return failure_.reason; }
    const Failure& Error() const { return failure_; }

private:
    Failure failure_;
    bool ok_ = true;
};

}  // namespace rt
