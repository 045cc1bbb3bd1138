#include "runtime/SignalsHeldBack.h"

namespace rt {

SignalsHeldBack::SignalsHeldBack() {
    pending_ = 0;
    struct sigaction hold {};
    hold.sa_handler = Note;
    hold.sa_flags = SA_RESTART;
    sigemptyset(&hold.sa_mask);
    for (int sig : kSignals) sigaddset(&hold.sa_mask, sig);
    for (size_t i = 0; i < std::size(kSignals); ++i) ::sigaction(kSignals[i], &hold, &old_[i]);
}

SignalsHeldBack::~SignalsHeldBack() {
    for (size_t i = 0; i < std::size(kSignals); ++i) ::sigaction(kSignals[i], &old_[i], nullptr);
    // With its old disposition: the default ends the program now, a handler runs.
    if (const int sig = pending_) ::raise(sig);
}

void SignalsHeldBack::Note(int sig) {
    if (!pending_) pending_ = sig;
}

}  // namespace rt
