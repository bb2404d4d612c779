// An HTTP server on 127.0.0.1 at a free port, running on its own thread for one test.
#pragma once

#include <httplib.h>

#include <atomic>
#include <chrono>
#include <map>
#include <mutex>
#include <string>
#include <thread>

namespace wf::test {

class LoopbackServer {
public:
    LoopbackServer() {
        // One request per connection, so stopping never waits on an idle keep-alive socket.
        server_.set_keep_alive_max_count(1);
        port_ = server_.bind_to_any_port("127.0.0.1");
        thread_ = std::thread([this] { server_.listen_after_bind(); });
        // stop() before the accept loop runs would be lost and leave the thread blocked.
        while (!server_.is_running()) std::this_thread::sleep_for(std::chrono::milliseconds(1));
    }
    ~LoopbackServer() {
        stopping_ = true;
        server_.stop();
        if (thread_.joinable()) thread_.join();
    }
    LoopbackServer(const LoopbackServer&) = delete;
    LoopbackServer& operator=(const LoopbackServer&) = delete;

    int port() const { return port_; }
    std::string url(const std::string& path) const {
        return "http://127.0.0.1:" + std::to_string(port_) + path;
    }
    httplib::Server& server() { return server_; }
    // True once the test is over; slow handlers poll it so teardown never waits long.
    bool stopping() const { return stopping_; }

    // Serves a fixed body at `path` and counts the hits.
    void serve(const std::string& path, std::string body,
               std::string contentType = "application/xml", int status = 200) {
        server_.Get(path, [this, path, body, contentType, status](const httplib::Request&,
                                                                  httplib::Response& res) {
            hit(path);
            res.status = status;
            res.set_content(body, contentType.c_str());
        });
    }
    void hit(const std::string& path) {
        std::lock_guard<std::mutex> lock(mutex_);
        ++hits_[path];
    }
    int hits(const std::string& path) const {
        std::lock_guard<std::mutex> lock(mutex_);
        auto it = hits_.find(path);
        return it == hits_.end() ? 0 : it->second;
    }
    int totalHits() const {
        std::lock_guard<std::mutex> lock(mutex_);
        int n = 0;
        for (auto& [p, c] : hits_) n += c;
        return n;
    }
    // Sleeps up to `ms`, returning early once the server stops.
    void nap(int ms) const {
        for (int i = 0; i < ms / 10 && !stopping_; ++i)
            std::this_thread::sleep_for(std::chrono::milliseconds(10));
    }

private:
    httplib::Server server_;
    int port_ = -1;
    std::thread thread_;
    std::atomic<bool> stopping_{false};
    mutable std::mutex mutex_;
    std::map<std::string, int> hits_;
};

}  // namespace wf::test
