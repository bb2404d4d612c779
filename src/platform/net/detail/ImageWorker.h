// The thread that decodes downloaded pictures, so a large one never stalls a frame. Owned by
// the HTTP client; results are collected by its poll on the main thread, in the order the
// pictures were submitted, and never reach the game from this thread.
#pragma once

#include <atomic>
#include <condition_variable>
#include <cstdint>
#include <deque>
#include <memory>
#include <mutex>
#include <string>
#include <thread>
#include <vector>

#include "platform/net/Image.h"
#include "platform/net/ImageDecoder.h"

namespace wf::net::detail {

struct DecodeResult {
    uint64_t id = 0;
    bool ok = false;
    Image image;
    std::string error;
};

class ImageWorker {
public:
    using Result = DecodeResult;

    ImageWorker();
    // Finishes the decode in progress, drops the queued ones and joins the thread.
    ~ImageWorker();
    ImageWorker(const ImageWorker&) = delete;
    ImageWorker& operator=(const ImageWorker&) = delete;

    // Queues one picture; returns its id. A job whose `cancelled` is set before it starts is
    // returned as an error without decoding.
    uint64_t submit(std::string bytes, const ImageLimits& limits,
                    std::shared_ptr<const std::atomic<bool>> cancelled);
    // Appends the finished results, oldest first, to `out`. Never waits for a decode.
    void collect(std::vector<Result>& out);

private:
    struct Job {
        uint64_t id;
        std::string bytes;
        ImageLimits limits;
        std::shared_ptr<const std::atomic<bool>> cancelled;
    };
    void run();

    std::mutex mutex_;
    std::condition_variable wake_;
    std::deque<Job> jobs_;
    std::vector<Result> done_;
    bool stop_ = false;
    uint64_t nextId_ = 1;
    std::thread thread_;  // last: starts once the rest exists
};

// Counts the bytes of decoded pictures alive at once against a cap. A ticket holds its bytes
// until the last copy of the picture that carries it is gone, on any thread.
class ImageBudget : public std::enable_shared_from_this<ImageBudget> {
public:
    explicit ImageBudget(size_t capBytes) : cap_(capBytes) {}
    // A ticket for `bytes`, or null when they do not fit under the cap.
    std::shared_ptr<void> take(size_t bytes);
    size_t used() const { return used_.load(); }
    size_t cap() const { return cap_.load(); }
    void setCap(size_t capBytes) { cap_.store(capBytes); }

private:
    std::atomic<size_t> used_{0};
    std::atomic<size_t> cap_;
};

}  // namespace wf::net::detail
