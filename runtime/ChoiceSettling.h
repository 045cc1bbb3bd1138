#pragma once
// Tells a choice that passes over one made a moment before (a key held down in
// a list) from a choice on its own, and holds the former back until the choice
// has stayed put, so that what the user moves past costs nothing.
#include <functional>
#include <memory>

namespace rt {

class ChoiceSettling {
public:
    // Longer than the gap between a held key's repeats (25 to 33 a second), short
    // enough not to be felt after a single press.
    static constexpr int kSettleMs = 50;

    // settled runs on the user-interface thread when a held-back choice has stayed put.
    explicit ChoiceSettling(std::function<void()> settled);
    ~ChoiceSettling();
    ChoiceSettling(const ChoiceSettling&) = delete;
    ChoiceSettling& operator=(const ChoiceSettling&) = delete;

    // Less than kSettleMs has passed since the last Chosen.
    bool Recent() const;
    // Notes a choice now; holdBack: settled runs kSettleMs from now, unless Stop comes first.
    void Chosen(bool holdBack);
    // settled does not run for the choice held back.
    void Stop();
    bool HoldingBack() const;

private:
    struct Timers;
    std::unique_ptr<Timers> timers_;
};

}  // namespace rt
