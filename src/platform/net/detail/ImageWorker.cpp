/*
 * Decodes pictures on one thread and, separately, hands out shares of a memory budget. submit
 * queues a job under mutex_, run takes the oldest, decodes it with the mutex released and appends
 * the result to done_, and collect moves the results out. A single thread and a first-in queue
 * keep results in submission order.
 */
#include "platform/net/detail/ImageWorker.h"

namespace wf::net::detail {

ImageWorker::ImageWorker() : thread_([this] { run(); }) {}

ImageWorker::~ImageWorker() {
    {
        std::lock_guard lock(mutex_);
        // Set under the mutex so the worker cannot miss it between testing its condition and going
        // to sleep.
        stop_ = true;
        jobs_.clear();
    }
    wake_.notify_all();
    thread_.join();
}

uint64_t ImageWorker::submit(std::string bytes, const ImageLimits& limits,
                             std::shared_ptr<const std::atomic<bool>> cancelled) {
    uint64_t id = 0;
    {
        std::lock_guard lock(mutex_);
        id = nextId_++;
        jobs_.push_back(Job{id, std::move(bytes), limits, std::move(cancelled)});
    }
    wake_.notify_one();
    return id;
}

void ImageWorker::collect(std::vector<Result>& out) {
    std::lock_guard lock(mutex_);
    if (done_.empty()) return;
    for (Result& r : done_) out.push_back(std::move(r));
    done_.clear();
}

void ImageWorker::run() {
    for (;;) {
        Job job;
        {
            std::unique_lock lock(mutex_);
            wake_.wait(lock, [&] { return stop_ || !jobs_.empty(); });
            if (stop_) return;
            job = std::move(jobs_.front());
            jobs_.pop_front();
        }
        Result r;
        r.id = job.id;
        if (job.cancelled && job.cancelled->load()) {
            r.error = "aborted";
        } else {
            r.ok = decodeImage(reinterpret_cast<const unsigned char*>(job.bytes.data()),
                               job.bytes.size(), job.limits, r.image, r.error);
        }
        job.bytes = std::string();  // the body goes before the result waits for its poll
        std::lock_guard lock(mutex_);
        done_.push_back(std::move(r));
    }
}

// Needs the budget itself to be owned by a shared_ptr; each ticket keeps it alive until its bytes
// are returned.
std::shared_ptr<void> ImageBudget::take(size_t bytes) {
    size_t used = used_.load();
    do {
        // Comparing with cap - bytes avoids overflow in used + bytes: with a cap of 100 and 70
        // used, 40 is refused since 70 > 60. A failed exchange reloads used, and the test runs
        // again.
        if (bytes > cap_.load() || used > cap_.load() - bytes) return nullptr;
    } while (!used_.compare_exchange_weak(used, used + bytes));
    // The pointer is only a non-null token; the deleter gives the bytes back.
    return std::shared_ptr<void>(
        this, [keep = shared_from_this(), bytes](void*) { keep->used_.fetch_sub(bytes); });
}

}  // namespace wf::net::detail
