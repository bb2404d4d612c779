// HTTP GET for text documents and images, polled once per frame on the main thread.
//
//   net::HttpClient http(engine);               // plugs into the frame loop, lives with it
//   auto req = net::requestText("https://host/doc.xml");
//   co_await WaitFor{req};
//   if (req->succeeded()) use(req->text());
//
// Safe by default: only http and https (also after redirects), at most 5 redirects, TLS peer
// and host verification, connect and total timeouts, an abort when the transfer crawls, and a
// byte cap (and a picture size cap for images). Every failure finishes the request as an error
// with a readable errorText(); nothing blocks the frame. While a request is in flight the engine
// is told real-time work is pending, so headless runs pace game time to the wall clock.
//
// Pictures are decoded on the client's own worker thread and handed over in poll(), in the
// order their downloads finished. A picture larger than the fit size is scaled down to it, and
// the decoded pixels of all pictures alive at once stay under a byte budget: one that would go
// over it is refused (a data error), with a log line either way.
#pragma once

#include <cstddef>
#include <functional>
#include <memory>
#include <string>
#include <vector>

#include "platform/core/Engine.h"
#include "platform/net/HttpRequest.h"

namespace wf::net {

namespace detail {
class ImageWorker;
class ImageBudget;
struct DecodeResult;
}  // namespace detail

struct HttpLimits {
    int maxRedirects = 5;
    long connectTimeoutMs = 10000;
    long totalTimeoutMs = 30000;
    // A transfer that receives fewer than lowSpeedBytesPerSecond on average over a window of
    // lowSpeedWindowMs is aborted.
    long lowSpeedBytesPerSecond = 100;
    long lowSpeedWindowMs = 10000;
    size_t maxTextBytes = size_t{1} << 20;
    size_t maxImageBytes = size_t{8} << 20;
    int maxImageWidth = 4096;  // pixels; larger pictures are refused before decoding
    int maxImageHeight = 4096;
    int fitImageWidth = 1024;  // pixels; larger pictures are scaled down to fit
    int fitImageHeight = 1024;
    size_t maxDecodedImageBytes = size_t{64} << 20;  // pixels of all pictures alive at once
};

class HttpClient final : public EngineSystem {
public:
    // Adds itself to `engine`; must be destroyed before it.
    explicit HttpClient(Engine& engine);
    ~HttpClient() override;
    HttpClient(const HttpClient&) = delete;
    HttpClient& operator=(const HttpClient&) = delete;

    // The client of the running engine, or null.
    static HttpClient* current();

    const char* systemName() const override { return "net"; }
    void frameBegin() override { poll(); }

    // Starts a GET. Never null; a request that cannot start finishes at once as an error.
    std::shared_ptr<HttpRequest> getText(std::string url);
    std::shared_ptr<HttpRequest> getImage(std::string url);

    // Limits of requests started from now on; the decoded-bytes budget applies at once.
    void setLimits(const HttpLimits& limits);
    const HttpLimits& limits() const { return limits_; }

    // Offline: reachability reports false and every new request fails at once.
    void setOffline(bool offline) { offline_ = offline; }
    bool offline() const { return offline_; }
    // Reachable when not offline and the interface probe finds a usable network.
    bool isReachable() const;
    // Replaces the interface probe (default: hasActiveNetworkInterface).
    void setInterfaceProbe(std::function<bool()> probe);

    // Transfers and decodes not yet handed over.
    size_t inFlight() const;
    // Bytes of decoded pictures alive now, counted against maxDecodedImageBytes.
    size_t decodedImageBytes() const;
    // Advances the transfers and finishes the ones that are over (runs in frameBegin).
    void poll();

    struct Transfer;  // internal: one libcurl transfer

private:
    std::shared_ptr<HttpRequest> start(std::string url, RequestKind kind);
    void pollTransfers();
    void finishTransfer(Transfer& t, int curlCode);
    void release(Transfer& t);
    void startDecode(Transfer& t);
    void handOverDecoded();
    void deliverImage(HttpRequest& r, Image&& img);

    struct PendingDecode;

    Engine& engine_;
    void* multi_ = nullptr;
    HttpLimits limits_;
    bool offline_ = false;
    std::function<bool()> probe_;
    std::vector<std::unique_ptr<Transfer>> transfers_;
    std::unique_ptr<detail::ImageWorker> worker_;  // made with the first picture
    std::shared_ptr<detail::ImageBudget> budget_;
    std::vector<PendingDecode> decoding_;        // oldest first
    std::vector<detail::DecodeResult> decoded_;  // reused each poll
};

// Through the running engine's client; without one the request fails at once.
std::shared_ptr<HttpRequest> requestText(const std::string& url);
std::shared_ptr<HttpRequest> requestImage(const std::string& url);
// False without a client.
bool isInternetReachable();

}  // namespace wf::net
