#include "runtime/PictureLoader.h"

#include <malloc.h>
#include <sys/stat.h>

#include <QCoreApplication>
#include <QElapsedTimer>
#include <QEvent>
#include <QObject>
#include <QTimer>
#include <atomic>
#include <condition_variable>
#include <deque>
#include <mutex>
#include <new>
#include <thread>

#include "runtime/BusyCursor.h"
#include "runtime/LocalWait.h"
#include "runtime/PictureFiles.h"
#include "runtime/RuntimeError.h"
#include "runtime/TestSeams.h"

namespace rt {
namespace {

// Longer than the gap between a held key's repeats (25 to 33 a second), short
// enough not to be felt after a single press.
constexpr int kSettleMs = 50;
// A decode that has been superseded cannot be stopped; this bounds the memory
// that such decodes hold.
constexpr int kMaxDecodes = 2;

std::atomic<int> gDecodesRunning{0};
std::atomic<int> gOutstanding{0};

// Tests wait for superseded decodes, whose end posts nothing.
std::mutex& EndedMutex() {
    static auto* mutex = new std::mutex;
    return *mutex;
}
std::condition_variable& Ended() {
    static auto* ended = new std::condition_variable;
    return *ended;
}

std::mutex& HookMutex() {
    static std::mutex mutex;
    return mutex;
}
std::function<void(const std::string&)>& Hook() {
    static std::function<void(const std::string&)> hook;
    return hook;
}

// Which version of a file a picture came from.
struct FileStamp {
    bool valid = false;
    dev_t device = 0;
    ino_t inode = 0;
    off_t size = 0;
    timespec modified{};

    bool operator==(const FileStamp& o) const {
        return valid && o.valid && device == o.device && inode == o.inode && size == o.size &&
               modified.tv_sec == o.modified.tv_sec && modified.tv_nsec == o.modified.tv_nsec;
    }
};

FileStamp StampOf(const std::string& path) {
    struct stat st {};
    if (::stat(path.c_str(), &st) != 0) return {};
    return {true, st.st_dev, st.st_ino, st.st_size, st.st_mtim};
}

// Two long-lived workers decode for every loader: a thread per decode would leave
// the allocator an arena and a cached stack for each one. Never destroyed, so a
// worker can still be waiting on them while the program ends.
class Workers {
public:
    static Workers& Instance() {
        static Workers* workers = new Workers;
        return *workers;
    }

    Workers() {
        // A picture is made on a worker and freed on the user-interface thread. In an
        // arena of its own, the worker's freed photos stay resident (tens of MB that
        // malloc_trim does not give back); in the one arena they are returned as before.
        mallopt(M_ARENA_MAX, 1);
    }

    void Post(std::function<void()> task) {
        const std::lock_guard<std::mutex> lock(mutex_);
        tasks_.push_back(std::move(task));
        if (idle_ == 0 && threads_ < kMaxDecodes) {
            ++threads_;
            std::thread([this] { Serve(); }).detach();
        }
        wake_.notify_one();
    }

private:
    void Serve() {
        std::unique_lock<std::mutex> lock(mutex_);
        for (;;) {
            ++idle_;
            wake_.wait(lock, [this] { return !tasks_.empty(); });
            --idle_;
            std::function<void()> task = std::move(tasks_.front());
            tasks_.pop_front();
            lock.unlock();
            task();
            lock.lock();
        }
    }

    std::mutex mutex_;
    std::condition_variable wake_;
    std::deque<std::function<void()>> tasks_;
    int threads_ = 0;
    int idle_ = 0;
};

struct Job {
    explicit Job(std::string p) : path(std::move(p)) { result.path = path; }
    std::string path;
    FileStamp stamp;  // taken before decoding, so a file changed meanwhile does not match later
    LoadedPicture result;
};

// The workers' way back to their loader; closed when the loader goes.
struct Mailbox {
    std::mutex mutex;
    QObject* receiver = nullptr;
};

class DecodedEvent : public QEvent {
public:
    static Type Kind() {
        static const Type kind = Type(registerEventType());
        return kind;
    }
    explicit DecodedEvent(std::shared_ptr<Job> j) : QEvent(Kind()), job(std::move(j)) {}
    std::shared_ptr<Job> job;
};

void Decode(Job& job) {
    {
        std::function<void(const std::string&)> hook;
        {
            const std::lock_guard<std::mutex> lock(HookMutex());
            hook = Hook();
        }
        if (hook) hook(job.path);
    }
    job.stamp = StampOf(job.path);
    try {
        job.result.picture = LoadPicture(job.path);
    } catch (const RuntimeError& error) {
        job.result.failure = error.what();
    } catch (const std::bad_alloc&) {
        job.result.failure = "画像を読み込むためのメモリが足りません。";
    }
}

}  // namespace

struct PictureLoader::Impl : QObject {
    Impl() {
        mailbox->receiver = this;
        settle.setSingleShot(true);
        QObject::connect(&settle, &QTimer::timeout, this, [this] { TryStart(); });
    }

    ~Impl() override {
        {
            const std::lock_guard<std::mutex> lock(mailbox->mutex);
            mailbox->receiver = nullptr;
        }
        Supersede();
    }

    bool event(QEvent* e) override {
        if (e->type() != DecodedEvent::Kind()) return QObject::event(e);
        Finished(static_cast<DecodedEvent*>(e)->job);
        return true;
    }

    // True when a request now would pass over the outstanding one, made a moment ago.
    bool MovingOn() const { return current && sinceRequest.isValid() && sinceRequest.elapsed() < kSettleMs; }

    // A new outstanding request; it starts at once, or once the choice has stayed put.
    void Begin(const std::string& path, bool settleFirst) {
        current = std::make_shared<Job>(path);
        started = false;
        ++gOutstanding;
        sinceRequest.restart();
        if (settleFirst)
            settle.start(kSettleMs);
        else
            TryStart();
    }

    void TryStart() {
        if (!current || started || running >= kMaxDecodes) return;
        settle.stop();
        started = true;
        ++running;
        ++gDecodesRunning;
        Workers::Instance().Post([job = current, box = mailbox] {
            Decode(*job);
            {
                const std::lock_guard<std::mutex> lock(box->mutex);
                if (box->receiver) QCoreApplication::postEvent(box->receiver, new DecodedEvent(job));
            }
            const std::lock_guard<std::mutex> lock(EndedMutex());
            --gDecodesRunning;
            Ended().notify_all();
        });
    }

    void Finished(const std::shared_ptr<Job>& job) {
        --running;
        if (job == current) {
            current.reset();
            --gOutstanding;
            if (job->result.Loaded()) last = job;
            if (wait) {
                *waitResult = job->result;
                EndWait();
            } else if (done) {
                // Taken first: done may make the next request.
                const auto deliver = std::move(done);
                done = nullptr;
                deliver(job->result);
            }
        }
        // A request held back by the bound on decodes goes now.
        if (current && !started && !settle.isActive()) TryStart();
    }

    bool LastIs(const std::string& path) const { return last && last->path == path && StampOf(path) == last->stamp; }

    void EndWait() {
        if (!wait) return;
        LocalWait* ending = wait;
        wait = nullptr;
        waitResult = nullptr;
        ending->Done();
    }

    // Whatever is outstanding is dropped; a decode already running finishes unseen.
    void Supersede() {
        if (current) {
            current.reset();
            --gOutstanding;
        }
        started = false;
        done = nullptr;
        settle.stop();
        EndWait();
    }

    std::shared_ptr<Mailbox> mailbox = std::make_shared<Mailbox>();
    std::shared_ptr<Job> current;  // the outstanding request
    bool started = false;          // its decode is running
    std::function<void(const LoadedPicture&)> done;
    QTimer settle;
    QElapsedTimer sinceRequest;
    int running = 0;            // this loader's decodes on worker threads
    std::shared_ptr<Job> last;  // the picture decoded last, for a second look at the same file
    LocalWait* wait = nullptr;
    std::optional<LoadedPicture>* waitResult = nullptr;
};

PictureLoader::PictureLoader() : impl_(std::make_unique<Impl>()) {}
PictureLoader::~PictureLoader() = default;

void PictureLoader::Request(const std::string& path, std::function<void(const LoadedPicture&)> done) {
    const bool movingOn = impl_->MovingOn();
    impl_->Supersede();
    if (impl_->LastIs(path)) {
        const LoadedPicture result = impl_->last->result;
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
    d.EndWait();
    if (d.current && d.current->path == path) {
        d.done = nullptr;
        d.settle.stop();
        d.TryStart();
    } else {
        d.Supersede();
        if (d.LastIs(path)) return d.last->result;
        d.Begin(path, false);
    }
    std::optional<LoadedPicture> result;
    const BusyCursor busy;
    LocalWait wait;
    d.wait = &wait;
    d.waitResult = &result;
    wait.Run();
    return result;
}

void PictureLoader::Cancel() { impl_->Supersede(); }

int PictureLoader::DecodesRunning() { return gDecodesRunning.load(); }

int PictureLoader::RequestsOutstanding() { return gOutstanding.load(); }

void WaitForDecodesForTests() {
    std::unique_lock<std::mutex> lock(EndedMutex());
    Ended().wait(lock, [] { return gDecodesRunning.load() == 0; });
}

void SetDecodeHookForTests(std::function<void(const std::string& path)> hook) {
    const std::lock_guard<std::mutex> lock(HookMutex());
    Hook() = std::move(hook);
}

}  // namespace rt
