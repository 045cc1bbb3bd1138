#pragma once
// The picture a loader decoded last, for a second look at the same file (OK
// after the preview). Only a picture that loaded is kept, and it is handed out
// only while its file is unchanged since its decode began.
#include <memory>
#include <string>

#include "runtime/LoadedPicture.h"

namespace rt {

struct DecodeJob;

class LastDecoded {
public:
    // Keeps job's picture instead of the one before, if it loaded.
    void Keep(const std::shared_ptr<const DecodeJob>& job);
    // The kept picture when it is of path and path is unchanged; else null.
    const LoadedPicture* Of(const std::string& path) const;

private:
    std::shared_ptr<const DecodeJob> job_;
};

}  // namespace rt
