/*
 * Carries finished jobs from worker threads to the handler by posting Qt events to a receiver
 * object. The receiver lives in the thread that made the mailbox, so that thread's event loop runs
 * the handler. Senders share only the Box, whose mutex guards the receiver pointer against the
 * mailbox closing.
 */
#include "runtime/DecodeMailbox.h"

#include <QCoreApplication>
#include <QEvent>
#include <QObject>
#include <mutex>

#include "runtime/DecodeJob.h"

namespace rt {
namespace {

class DecodedEvent : public QEvent {
public:
    static Type Kind() {
        // Registered once, on first use; later calls return the same type.
        static const Type kind = Type(registerEventType());
        return kind;
    }
    explicit DecodedEvent(std::shared_ptr<DecodeJob> j) : QEvent(Kind()), job(std::move(j)) {}
    std::shared_ptr<DecodeJob> job;
};

}  // namespace

// Shared with every sender; receiver is null once the mailbox is closed.
struct DecodeMailbox::Box {
    std::mutex mutex;
    QObject* receiver = nullptr;
};

struct DecodeMailbox::Receiver : QObject {
    explicit Receiver(Handler h) : delivered(std::move(h)) {}
    bool event(QEvent* e) override {
        if (e->type() != DecodedEvent::Kind()) return QObject::event(e);
        delivered(static_cast<DecodedEvent*>(e)->job);
        return true;
    }
    Handler delivered;
};

DecodeMailbox::DecodeMailbox(Handler delivered)
    : box_(std::make_shared<Box>()), receiver_(std::make_unique<Receiver>(std::move(delivered))) {
    box_->receiver = receiver_.get();
}

DecodeMailbox::~DecodeMailbox() {
    // Waits for a sender in the middle of posting; later senders find null and drop their job.
    const std::lock_guard<std::mutex> lock(box_->mutex);
    box_->receiver = nullptr;
    // The receiver, deleted after this, takes its queued events with it.
}

DecodeMailbox::Sender DecodeMailbox::MakeSender() const {
    // Captures the box and not the mailbox, so a sender called after the mailbox is gone still has
    // a valid mutex to lock.
    return [box = box_](std::shared_ptr<DecodeJob> job) {
        const std::lock_guard<std::mutex> lock(box->mutex);
        // Posted under the lock, so the receiver cannot be destroyed between the test and the
        // post.
        if (box->receiver) QCoreApplication::postEvent(box->receiver, new DecodedEvent(std::move(job)));
    };
}

}  // namespace rt
