#pragma once
// Waiting inside an event handler for something that arrives through the event
// loop (a picture decoded on another thread), with every event handled meanwhile.
class QEventLoop;
class QObject;

namespace rt {

class LocalWait {
public:
    LocalWait();
    ~LocalWait();
    LocalWait(const LocalWait&) = delete;
    LocalWait& operator=(const LocalWait&) = delete;

    // Handles events until Done is called; at once if it already was.
    void Run();
    void Done();

private:
    QEventLoop* loop_ = nullptr;
    bool done_ = false;
};

// Deletes object once control is back in the event loop. While a wait runs it
// waits longer, until the last wait has ended: a window closed from inside a
// wait must outlive the handler that is waiting.
void DeleteLater(QObject* object);

}  // namespace rt
