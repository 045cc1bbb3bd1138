#pragma once
// The loop of a modal Show: it runs until Quit, or until its owner is deleted
// (the owner's destructor quits it); meanwhile events are handled.
class QEventLoop;
class QObject;

namespace rt {

class ModalLoop {
public:
    ModalLoop() = default;
    ~ModalLoop() { Quit(); }
    ModalLoop(const ModalLoop&) = delete;
    ModalLoop& operator=(const ModalLoop&) = delete;

    // Runs until Quit; owner holds this loop and may be deleted meanwhile.
    void Run(QObject& owner);
    // Ends the running loop; nothing when none runs.
    void Quit();

private:
    QEventLoop* loop_ = nullptr;  // the running loop, in Run's frame; null when none runs
};

}  // namespace rt
