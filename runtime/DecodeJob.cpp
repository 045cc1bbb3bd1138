#include "runtime/DecodeJob.h"

#include <functional>
#include <mutex>

#include "runtime/PictureFiles.h"
#include "runtime/TestSeams.h"

namespace rt {
namespace {

std::mutex& HookMutex() {
    static std::mutex mutex;
    return mutex;
}
std::function<void(const std::string&)>& Hook() {
    static std::function<void(const std::string&)> hook;
    return hook;
}

}  // namespace

void DecodeJob::Run() {
    {
        std::function<void(const std::string&)> hook;
        {
            const std::lock_guard<std::mutex> lock(HookMutex());
            hook = Hook();
        }
        if (hook) hook(path);
    }
    stamp = FileStamp::Of(path);
    Result<Picture> loaded = LoadPicture(path, stop.get_token());
    if (loaded)
        result.picture = std::move(loaded.Value());
    else
        result.failure = loaded.Reason();
}

void SetDecodeHookForTests(std::function<void(const std::string& path)> hook) {
    const std::lock_guard<std::mutex> lock(HookMutex());
    Hook() = std::move(hook);
}

}  // namespace rt
