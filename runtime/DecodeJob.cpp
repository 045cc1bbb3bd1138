#include "runtime/DecodeJob.h"

#include <functional>
#include <mutex>
#include <new>

#include "runtime/PictureFiles.h"
#include "runtime/RuntimeError.h"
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
    try {
        result.picture = LoadPicture(path, stop.get_token());
    } catch (const RuntimeError& error) {
        result.failure = error.what();
    } catch (const std::bad_alloc&) {
        result.failure = "画像を読み込むためのメモリが足りません。";
    }
}

void SetDecodeHookForTests(std::function<void(const std::string& path)> hook) {
    const std::lock_guard<std::mutex> lock(HookMutex());
    Hook() = std::move(hook);
}

}  // namespace rt
