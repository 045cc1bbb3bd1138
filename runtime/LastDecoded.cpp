/*
 * Shares ownership of one decode job and lends out its result.
 */
#include "runtime/LastDecoded.h"

#include "runtime/DecodeJob.h"

namespace rt {

void LastDecoded::Keep(const std::shared_ptr<const DecodeJob>& job) {
    if (job->result.picture) job_ = job;
}

const LoadedPicture* LastDecoded::Of(const std::string& path) const {
    // The pointer is into job_, so don't use it past the next Keep.
    if (job_ && job_->path == path && FileStamp::Of(path) == job_->stamp) return &job_->result;
    return nullptr;
}

}  // namespace rt
