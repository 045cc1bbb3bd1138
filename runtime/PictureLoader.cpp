#include "runtime/PictureLoader.h"

#include <atomic>

#include "runtime/ChoiceSettling.h"
#include "runtime/DecodeJob.h"
#include "runtime/DecodeMailbox.h"
#include "runtime/DecodeWorkers.h"
#include "runtime/LastDecoded.h"
#include "runtime/PictureWait.h"

namespace rt {
namespace {

// Loaders whose current is set.
std::atomic<int> gOutstanding{0};

}  // namespace

// Which choice is followed and when its decode starts; the workers, the way
// back and the kept picture are the parts' own.
struct PictureLoader::Impl {
    Impl() : settling([this] { TryStart(); }), mailbox([this](const std::shared_ptr<DecodeJob>& job) { Finished(job); }) {}
    ~Impl() { Supersede(); }

    // True when a request now would pass over the outstanding one, made a moment ago.
    bool MovingOn() const { return current && settling.Recent(); }

    // A new outstanding request; it starts at once, or once the choice has stayed put.
    void Begin(const std::string& path, bool settleFirst) {
        current = std::make_shared<DecodeJob>(path);
        started = false;
        ++gOutstanding;
        settling.Chosen(settleFirst);
        if (!settleFirst) TryStart();
    }

    void TryStart() {
        if (!current || started || running >= DecodeWorkers::kThreads) return;
        settling.Stop();
        started = true;
        ++running;
        DecodeWorkers::Instance().Post([job = current, send = mailbox.MakeSender()] {
            job->Run();
            send(job);
        });
    }

    void Finished(const std::shared_ptr<DecodeJob>& job) {
        --running;
        if (job == current) {
            current.reset();
            started = false;
            --gOutstanding;
            last.Keep(job);
            if (wait.Active()) {
                wait.Deliver(job->result);
            } else if (done) {
                // Taken first: done may make the next request.
                const auto deliver = std::move(done);
                done = nullptr;
                deliver(job->result);
            }
        }
        // A request held back by the bound on decodes goes now.
        if (current && !started && !settling.HoldingBack()) TryStart();
    }

    // Whatever is outstanding is dropped; a decode already running is stopped, so
    // that its worker is free for the next choice within a moment.
    void Supersede() {
        if (current) {
            current->Stop();
            current.reset();
            --gOutstanding;
        }
        started = false;
        done = nullptr;
        settling.Stop();
        wait.End();
    }

    // The outstanding request, whose result alone is delivered; null when none is.
    std::shared_ptr<DecodeJob> current;
    // current's decode has been posted to the workers; false while none is outstanding.
    bool started = false;
    // Who gets current's result: Request's callback; null for a Wait and while none is outstanding.
    std::function<void(const LoadedPicture&)> done;
    // This loader's decodes posted and not yet back, superseded ones included; at most kThreads.
    int running = 0;
    // Holds current back while only passing by; holding back only while current is not started.
    ChoiceSettling settling;
    LastDecoded last;
    // Active only while current is set and done is null.
    PictureWait wait;
    DecodeMailbox mailbox;
};

PictureLoader::PictureLoader() : impl_(std::make_unique<Impl>()) {}
PictureLoader::~PictureLoader() = default;

void PictureLoader::Request(const std::string& path, std::function<void(const LoadedPicture&)> done) {
    const bool movingOn = impl_->MovingOn();
    impl_->Supersede();
    if (const LoadedPicture* kept = impl_->last.Of(path)) {
        const LoadedPicture result = *kept;
        done(result);
        return;
    }
    impl_->done = std::move(done);
    impl_->Begin(path, movingOn);
}

std::optional<LoadedPicture> PictureLoader::Wait(const std::string& path) {
    Impl& d = *impl_;
    // A second wait (OK pressed again while the first waits) takes over: the first one
    // returns with nothing once this one has ended.
    d.wait.End();
    if (d.current && d.current->path == path) {
        d.done = nullptr;
        d.settling.Stop();
        d.TryStart();
    } else {
        d.Supersede();
        if (const LoadedPicture* kept = d.last.Of(path)) return *kept;
        d.Begin(path, false);
    }
    return d.wait.Run();
}

void PictureLoader::Cancel() { impl_->Supersede(); }

int PictureLoader::DecodesRunning() { return DecodeWorkers::Running(); }

int PictureLoader::RequestsOutstanding() { return gOutstanding.load(); }

}  // namespace rt
