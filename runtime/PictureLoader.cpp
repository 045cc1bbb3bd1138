#include "runtime/PictureLoader.h"

#include <QTimer>
#include <atomic>
#include <optional>

#include "runtime/ChoiceSettling.h"
#include "runtime/DecodeJob.h"
#include "runtime/DecodeMailbox.h"
#include "runtime/DecodeWorkers.h"
#include "runtime/FileStamp.h"
#include "runtime/LastDecoded.h"
#include "runtime/PictureWait.h"
#include "runtime/PreparedPaints.h"

namespace rt {
namespace {

// Loaders whose current is set.
std::atomic<int> gOutstanding{0};
// Loaders that hold a read-ahead, decoding or decoded; decoded, back and ready to show.
std::atomic<int> gReadAheads{0};
std::atomic<int> gReadAheadsReady{0};

}  // namespace

// Which choice is followed and when its decode starts; the workers, the way
// back and the kept picture are the parts' own.
struct PictureLoader::Impl {
    Impl() : settling([this] { TryStart(); }), mailbox([this](const std::shared_ptr<DecodeJob>& job) { Finished(job); }) {
        aheadLater.setSingleShot(true);
        QObject::connect(&aheadLater, &QTimer::timeout, [this] { StartAhead(); });
        heldLater.setSingleShot(true);
        QObject::connect(&heldLater, &QTimer::timeout, [this] { StartHeld(); });
    }
    ~Impl() {
        Supersede();
        DropAhead();
    }

    // True when a request now would pass over the outstanding one, or the one shown
    // at once, made a moment ago.
    bool MovingOn() const { return (current || shownAtOnce) && settling.Recent(); }

    // A new outstanding request; it starts at once, or once the choice has stayed put.
    void Begin(const std::string& path, bool settleFirst, bool startNow = true) {
        shownAtOnce = false;
        current = std::make_shared<DecodeJob>(path);
        started = false;
        ++gOutstanding;
        settling.Chosen(settleFirst);
        if (!settleFirst && startNow) TryStart();
    }

    // The choice before is still decoding, at a pace no held key has: a decode of
    // this one would most likely be stopped by the next choice as well. It waits
    // for the read-ahead of the row after it, made next, which has a chance to
    // be ready when the user gets there; without one it starts from the event loop.
    void BeginBehind(const std::string& path) {
        Begin(path, false, false);
        held = true;
        heldLater.start(0);
    }

    // A request held behind the read-ahead goes now.
    void StartHeld() {
        if (!held) return;
        held = false;
        heldLater.stop();
        TryStart();
    }

    void TryStart() {
        if (!current || started || running >= DecodeWorkers::kThreads) return;
        settling.Stop();
        held = false;
        heldLater.stop();
        started = true;
        ++running;
        DecodeWorkers::Instance().Post([job = current, send = mailbox.MakeSender()] {
            job->Run();
            send(job);
        });
    }

    void Finished(const std::shared_ptr<DecodeJob>& job) {
        --running;
        if (job == ahead) {
            aheadBack = true;
            ++gReadAheadsReady;
            // A file that does not load is read again, and its reason given, if chosen.
            if (!job->result.picture) DropAhead();
            StartHeld();
        } else if (job == current && adoptedStamp && !(*adoptedStamp == job->stamp)) {
            // A read-ahead taken over as the request, but the file changed between its
            // decode's start and the choice: what the file holds now is decoded instead.
            adoptedStamp.reset();
            current = std::make_shared<DecodeJob>(job->path);
            started = false;
            TryStart();
        } else if (job == current) {
            current.reset();
            started = false;
            adoptedStamp.reset();
            --gOutstanding;
            last.Keep(job);
            if (wait.Active()) {
                wait.Deliver(job->result);
            } else if (done) {
                // Taken first: done may make the next request.
                const auto deliver = std::move(done);
                done = nullptr;
                Deliver(*job, deliver);
            }
        }
        // A request held back by the bound on decodes goes now.
        if (current && !started && !settling.HoldingBack() && !held) TryStart();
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
        held = false;
        heldLater.stop();
        adoptedStamp.reset();
        done = nullptr;
        settling.Stop();
        wait.End();
    }

    // Hands job's picture to deliver, with the paints made ahead for it on offer.
    static void Deliver(DecodeJob& job, const std::function<void(const LoadedPicture&)>& deliver) {
        const LoadedPicture result = job.result;
        const PreparedPaints::Offering offering(std::move(job.prepared));
        job.prepared = PreparedPaints();
        deliver(result);
    }

    // The read-ahead is given up: its pictures go, and a decode still running stops.
    void DropAhead() {
        if (ahead) ahead->Stop();
        LetGoOfAhead();
    }

    // No read-ahead is held any more; its job may go on as the request.
    void LetGoOfAhead() {
        aheadLater.stop();
        if (!ahead) return;
        ahead.reset();
        if (aheadBack) --gReadAheadsReady;
        aheadBack = false;
        --gReadAheads;
        StartHeld();
    }

    void StartAhead() {
        // The workers busy with decodes that were superseded: this one is not worth a wait.
        if (!ahead || (current && !held) || running >= DecodeWorkers::kThreads) {
            DropAhead();
            return;
        }
        ++running;
        DecodeWorkers::Instance().Post([job = ahead, send = mailbox.MakeSender()] {
            job->Run();
            send(job);
        });
    }

    // True, having delivered or taken it over, when the read-ahead is of path.
    bool TakeAhead(const std::string& path, std::function<void(const LoadedPicture&)>& deliver) {
        // One not started yet is no better than a fresh request.
        if (!ahead || ahead->path != path || aheadLater.isActive()) return false;
        const std::shared_ptr<DecodeJob> job = ahead;
        const bool back = aheadBack;
        LetGoOfAhead();
        const FileStamp now = FileStamp::Of(path);
        if (back) {
            // Decoded from what the file held then; only an unchanged file may show it.
            if (!(now == job->stamp)) return false;
            last.Keep(job);
            settling.Chosen(false);
            shownAtOnce = true;
            showingAtOnce = true;
            Deliver(*job, deliver);
            showingAtOnce = false;
            return true;
        }
        // Still decoding: it becomes the request, checked against the file as it is now.
        shownAtOnce = false;
        current = job;
        started = true;
        adoptedStamp = now;
        ++gOutstanding;
        settling.Chosen(false);
        done = std::move(deliver);
        return true;
    }

    // The outstanding request, whose result alone is delivered; null when none is.
    std::shared_ptr<DecodeJob> current;
    // current's decode has been posted to the workers; false while none is outstanding.
    bool started = false;
    // current waits for the read-ahead (BeginBehind); heldLater starts it when none is made.
    bool held = false;
    QTimer heldLater;
    // Who gets current's result: Request's callback; null for a Wait and while none is outstanding.
    std::function<void(const LoadedPicture&)> done;
    // This loader's decodes posted and not yet back, superseded ones included; at most kThreads.
    int running = 0;
    // Holds current back while only passing by; holding back only while current is not started.
    ChoiceSettling settling;
    LastDecoded last;
    // Active only while current is set and done is null.
    PictureWait wait;
    // The photo read ahead, decoding or decoded (aheadBack), and never delivered unless chosen.
    std::shared_ptr<DecodeJob> ahead;
    bool aheadBack = false;
    // Set while current is a read-ahead taken over: the file's stamp when it was chosen.
    std::optional<FileStamp> adoptedStamp;
    // A read-ahead asked for while a read-ahead is shown at once, inside the key's
    // handling, starts only once the choice has stayed put: a held key passes over
    // the rows it would read.
    bool showingAtOnce = false;
    QTimer aheadLater;
    // The last choice was a read-ahead shown at once.
    bool shownAtOnce = false;
    DecodeMailbox mailbox;
};

PictureLoader::PictureLoader() : impl_(std::make_unique<Impl>()) {}
PictureLoader::~PictureLoader() = default;

void PictureLoader::Request(const std::string& path, std::function<void(const LoadedPicture&)> done) {
    const bool movingOn = impl_->MovingOn();
    // The request before still decoding, not just passed over.
    const bool behind = !movingOn && impl_->current && impl_->started && !impl_->wait.Active();
    impl_->Supersede();
    if (const LoadedPicture* kept = impl_->last.Of(path)) {
        impl_->DropAhead();
        const LoadedPicture result = *kept;
        done(result);
        return;
    }
    if (impl_->TakeAhead(path, done)) return;
    impl_->DropAhead();
    impl_->done = std::move(done);
    if (behind)
        impl_->BeginBehind(path);
    else
        impl_->Begin(path, movingOn);
}

void PictureLoader::ReadAhead(const std::string& path, const PaintsAhead& paints) {
    Impl& d = *impl_;
    if ((d.current && !d.held) || (d.ahead && d.ahead->path == path) || (d.current && d.current->path == path)) return;
    d.DropAhead();
    if (d.last.Of(path)) return;
    // The request held behind now waits for this one.
    d.heldLater.stop();
    d.ahead = std::make_shared<DecodeJob>(path);
    d.ahead->recipe = PreparedPaints::Resolved(paints);
    ++gReadAheads;
    if (d.showingAtOnce)
        d.aheadLater.start(ChoiceSettling::kSettleMs);
    else
        d.StartAhead();
}

void PictureLoader::DropReadAhead() { impl_->DropAhead(); }

Result<LoadedPicture> PictureLoader::Wait(const std::string& path) {
    Impl& d = *impl_;
    // A second wait (OK pressed again while the first waits) takes over: the first one
    // returns with nothing once this one has ended.
    d.wait.End();
    if (d.current && d.current->path == path) {
        d.done = nullptr;
        d.settling.Stop();
        d.held = false;
        d.heldLater.stop();
        d.TryStart();
    } else {
        d.Supersede();
        d.DropAhead();
        if (const LoadedPicture* kept = d.last.Of(path)) return *kept;
        d.Begin(path, false);
    }
    return d.wait.Run();
}

void PictureLoader::Cancel() {
    impl_->Supersede();
    impl_->DropAhead();
}

int PictureLoader::DecodesRunning() { return DecodeWorkers::Running(); }

int PictureLoader::RequestsOutstanding() { return gOutstanding.load(); }

int PictureLoader::ReadAheadsHeld() { return gReadAheads.load(); }

int PictureLoader::ReadAheadsReady() { return gReadAheadsReady.load(); }

}  // namespace rt
