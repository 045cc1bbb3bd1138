#pragma once
// The workers' way back to one loader. A job sent from any thread reaches the
// handler on the user-interface thread, from its event loop. Once the mailbox
// is gone, what is sent or still queued is dropped; a sender may outlive it.
#include <functional>
#include <memory>

namespace rt {

struct DecodeJob;

class DecodeMailbox {
public:
    using Handler = std::function<void(const std::shared_ptr<DecodeJob>& job)>;
    using Sender = std::function<void(std::shared_ptr<DecodeJob> job)>;

    explicit DecodeMailbox(Handler delivered);
    ~DecodeMailbox();
    DecodeMailbox(const DecodeMailbox&) = delete;
    DecodeMailbox& operator=(const DecodeMailbox&) = delete;

    Sender MakeSender() const;

private:
    struct Box;
    struct Receiver;
    std::shared_ptr<Box> box_;
    std::unique_ptr<Receiver> receiver_;
};

}  // namespace rt
