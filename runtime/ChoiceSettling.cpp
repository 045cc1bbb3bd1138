/*
 * Times the gap since the last choice with one clock and delays a held-back choice with a
 * single-shot timer. Recent has to be asked before Chosen, which restarts the clock it reads.
 */
#include "runtime/ChoiceSettling.h"

#include <QElapsedTimer>
#include <QObject>
#include <QTimer>

namespace rt {

// settle runs only while a held-back choice waits; sinceChosen is invalid until the first choice.
struct ChoiceSettling::Timers {
    QTimer settle;
    QElapsedTimer sinceChosen;
};

ChoiceSettling::ChoiceSettling(std::function<void()> settled) : timers_(std::make_unique<Timers>()) {
    timers_->settle.setSingleShot(true);
    QObject::connect(&timers_->settle, &QTimer::timeout, &timers_->settle, std::move(settled));
}

ChoiceSettling::~ChoiceSettling() = default;

bool ChoiceSettling::Recent() const {
    return timers_->sinceChosen.isValid() && timers_->sinceChosen.elapsed() < kSettleMs;
}

void ChoiceSettling::Chosen(bool holdBack) {
    timers_->sinceChosen.restart();
    // Starting a running timer restarts it: held-back choices at 0, 30 and 60 ms run settled once,
    // at about 110 ms.
    if (holdBack) timers_->settle.start(kSettleMs);
}

void ChoiceSettling::Stop() { timers_->settle.stop(); }

bool ChoiceSettling::HoldingBack() const { return timers_->settle.isActive(); }

}  // namespace rt
