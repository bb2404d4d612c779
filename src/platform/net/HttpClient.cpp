/*
 * Runs HTTP GETs through a libcurl multi handle that poll advances, and has pictures decoded by a
 * worker. start checks the address and queues a Transfer; pollTransfers lets libcurl fill its body
 * through onWrite, and finishTransfer ends the request or passes a picture to startDecode.
 * handOverDecoded later pairs results with decoding_ by id, and deliverImage charges the pixels to
 * the budget before completing the request. Each queued transfer and each pending decode holds one
 * beginRealtimeWork on the engine, which needs exactly one matching endRealtimeWork.
 */
#include "platform/net/HttpClient.h"

#include <curl/curl.h>

#include <algorithm>
#include <atomic>
#include <cctype>
#include <chrono>
#include <cstdio>
#include <mutex>

#include "platform/core/Log.h"
#include "platform/net/ImageDecoder.h"
#include "platform/net/Reachability.h"
#include "platform/net/TextSafety.h"
#include "platform/net/detail/ImageWorker.h"

namespace wf::net {

using Clock = std::chrono::steady_clock;

// Held by unique_ptr so its address stays fixed when transfers_ grows: libcurl keeps raw pointers
// to it and to errbuf. cap and imageLimits are copied at the start, so a later setLimits does not
// change them for a running transfer.
struct HttpClient::Transfer {
    CURL* easy = nullptr;
    std::shared_ptr<HttpRequest> req;
    std::string body;
    size_t cap = 0;
    // Lets finishTransfer tell a body over the cap from other write errors.
    bool tooLarge = false;
    // Once true the easy handle is gone, but the entry stays in transfers_ until the sweep at the
    // end of pollTransfers.
    bool released = false;
    Clock::time_point windowStart;
    // Body size when the current low-speed window opened.
    size_t windowBytes = 0;
    ImageLimits imageLimits;
    char errbuf[CURL_ERROR_SIZE] = {};
};

// Holds one reference to the request, so a use count of 1 means nobody else wants the picture. The
// cancelled flag is shared with the worker.
struct HttpClient::PendingDecode {
    uint64_t id = 0;
    std::shared_ptr<HttpRequest> req;
    std::shared_ptr<std::atomic<bool>> cancelled;
};

namespace {

void globalInit() {
    static std::once_flag once;
    std::call_once(once, [] {
        if (curl_global_init(CURL_GLOBAL_DEFAULT) != CURLE_OK)
            log::error("net: libcurl global initialisation failed");
    });
}

bool allowedScheme(const std::string& url) {
    auto starts = [&](const char* prefix) {
        size_t n = std::char_traits<char>::length(prefix);
        if (url.size() <= n) return false;
        for (size_t i = 0; i < n; ++i)
            if (std::tolower(static_cast<unsigned char>(url[i])) != prefix[i]) return false;
        return true;
    };
    return starts("http://") || starts("https://");
}

std::string shortUrl(const std::string& url) {
    return printableText(url.size() > 200 ? url.substr(0, 200) + "..." : url);
}

// Counts 1048576 bytes to the megabyte, so 1572864 bytes print as "1.5 MB".
std::string megabytes(size_t bytes) {
    char buf[32];
    std::snprintf(buf, sizeof buf, "%.1f MB", static_cast<double>(bytes) / (1024.0 * 1024.0));
    return buf;
}

// libcurl calls this from inside curl_multi_perform, so it runs on the thread that calls poll.
size_t onWrite(char* data, size_t size, size_t count, void* user) {
    auto* t = static_cast<HttpClient::Transfer*>(user);
    size_t n = size * count;
    // The cap itself is still allowed: with a cap of 100 and 90 bytes stored, 10 more fit, while
    // 11 refuse the whole chunk.
    if (t->body.size() + n > t->cap) {
        t->tooLarge = true;
        return 0;  // makes libcurl stop with a write error
    }
    t->body.append(data, n);
    return n;
}

}  // namespace

HttpClient::HttpClient(Engine& engine)
    : engine_(engine),
      budget_(std::make_shared<detail::ImageBudget>(HttpLimits{}.maxDecodedImageBytes)) {
    // Must come before any other libcurl call.
    globalInit();
    multi_ = curl_multi_init();
    // Not fatal: start fails each request while multi_ is null, and poll skips the transfers.
    if (!multi_) log::error("net: cannot create the HTTP transfer pool; every request will fail");
    probe_ = hasActiveNetworkInterface;
    engine_.addSystem(this);
}

HttpClient::~HttpClient() {
    for (auto& t : transfers_) {
        if (t->released) continue;
        // Leaves a request that is already done unchanged, so its first outcome stands.
        t->req->failNetwork("aborted: the HTTP client shut down");
        release(*t);
    }
    transfers_.clear();
    for (auto& p : decoding_) {
        // Flags are raised before the worker is destroyed below, so it can see that the remaining
        // pictures are unwanted.
        p.cancelled->store(true);
        p.req->failNetwork("aborted: the HTTP client shut down");
        engine_.endRealtimeWork();
    }
    decoding_.clear();
    worker_.reset();
    // Comes after the loop above has removed the easy handles from the pool.
    if (multi_) curl_multi_cleanup(static_cast<CURLM*>(multi_));
    engine_.removeSystem(this);
}

void HttpClient::setLimits(const HttpLimits& limits) {
    limits_ = limits;
    budget_->setCap(limits.maxDecodedImageBytes);
}

size_t HttpClient::inFlight() const {
    return transfers_.size() + decoding_.size();
}

size_t HttpClient::decodedImageBytes() const {
    return budget_->used();
}

HttpClient* HttpClient::current() {
    Engine* e = Engine::instance();
    return e ? e->system<HttpClient>() : nullptr;
}

bool HttpClient::isReachable() const {
    return !offline_ && probe_ && probe_();
}

void HttpClient::setInterfaceProbe(std::function<bool()> probe) {
    // An empty function restores the default, so isReachable has a probe to call.
    probe_ = probe ? std::move(probe) : std::function<bool()>(hasActiveNetworkInterface);
}

std::shared_ptr<HttpRequest> HttpClient::getText(std::string url) {
    return start(std::move(url), RequestKind::Text);
}

std::shared_ptr<HttpRequest> HttpClient::getImage(std::string url) {
    return start(std::move(url), RequestKind::Image);
}

std::shared_ptr<HttpRequest> HttpClient::start(std::string url, RequestKind kind) {
    // Copied, not moved, because the checks and the libcurl setup below still read url.
    auto req = std::make_shared<HttpRequest>(url, kind);
    if (url.empty()) {
        req->failNetwork("no address given");
        return req;
    }
    if (!allowedScheme(url)) {
        req->failNetwork("refused address (only http and https are allowed): " + shortUrl(url));
        return req;
    }
    if (offline_) {
        req->failNetwork("offline: network access is switched off");
        return req;
    }
    CURL* easy = multi_ ? curl_easy_init() : nullptr;
    if (!easy) {
        req->failNetwork("cannot start an HTTP transfer");
        return req;
    }
    auto t = std::make_unique<Transfer>();
    t->easy = easy;
    t->req = req;
    t->cap = kind == RequestKind::Image ? limits_.maxImageBytes : limits_.maxTextBytes;
    t->imageLimits = ImageLimits{limits_.maxImageWidth, limits_.maxImageHeight,
                                 limits_.fitImageWidth, limits_.fitImageHeight};
    // The first low-speed window opens before the connection exists, so connecting time counts
    // towards it.
    t->windowStart = Clock::now();

    // libcurl copies string options, so url may go out of scope while the transfer runs.
    curl_easy_setopt(easy, CURLOPT_URL, url.c_str());
    curl_easy_setopt(easy, CURLOPT_HTTPGET, 1L);
    // Keeps libcurl from using signals for timeouts, which do not mix with a process that has
    // other threads.
    curl_easy_setopt(easy, CURLOPT_NOSIGNAL, 1L);
    curl_easy_setopt(easy, CURLOPT_FOLLOWLOCATION, 1L);
    curl_easy_setopt(easy, CURLOPT_MAXREDIRS, static_cast<long>(limits_.maxRedirects));
#if LIBCURL_VERSION_NUM >= 0x075500
    // The first option covers the original address, the second redirect targets, which
    // allowedScheme never sees. From 7.85.0 (0x55 is 85) libcurl takes names here instead of a bit
    // mask.
    curl_easy_setopt(easy, CURLOPT_PROTOCOLS_STR, "http,https");
    curl_easy_setopt(easy, CURLOPT_REDIR_PROTOCOLS_STR, "http,https");
#else
    curl_easy_setopt(easy, CURLOPT_PROTOCOLS, static_cast<long>(CURLPROTO_HTTP | CURLPROTO_HTTPS));
    curl_easy_setopt(easy, CURLOPT_REDIR_PROTOCOLS,
                     static_cast<long>(CURLPROTO_HTTP | CURLPROTO_HTTPS));
#endif
    curl_easy_setopt(easy, CURLOPT_SSL_VERIFYPEER, 1L);
    curl_easy_setopt(easy, CURLOPT_SSL_VERIFYHOST, 2L);
    curl_easy_setopt(easy, CURLOPT_CONNECTTIMEOUT_MS, limits_.connectTimeoutMs);
    curl_easy_setopt(easy, CURLOPT_TIMEOUT_MS, limits_.totalTimeoutMs);
    // Stops early when the server announces a larger size; onWrite covers bodies whose length is
    // not known beforehand.
    curl_easy_setopt(easy, CURLOPT_MAXFILESIZE_LARGE, static_cast<curl_off_t>(t->cap));
    // Compressed bodies are counted after decoding, so the cap also bounds a decompression bomb.
    curl_easy_setopt(easy, CURLOPT_ACCEPT_ENCODING, "");
    curl_easy_setopt(easy, CURLOPT_USERAGENT, "Wreckfield");
    curl_easy_setopt(easy, CURLOPT_WRITEFUNCTION, onWrite);
    curl_easy_setopt(easy, CURLOPT_WRITEDATA, t.get());
    curl_easy_setopt(easy, CURLOPT_ERRORBUFFER, t->errbuf);
    // Lets pollTransfers get from a finished easy handle back to its Transfer. The pointer stays
    // valid when the unique_ptr moves into transfers_.
    curl_easy_setopt(easy, CURLOPT_PRIVATE, t.get());

    if (curl_multi_add_handle(static_cast<CURLM*>(multi_), easy) != CURLM_OK) {
        // release would not fit here: the handle never joined the pool and no real-time work has
        // begun.
        curl_easy_cleanup(easy);
        req->failNetwork("cannot queue the HTTP transfer");
        return req;
    }
    engine_.beginRealtimeWork();
    transfers_.push_back(std::move(t));
    return req;
}

// Does not finish the request; callers do that first. Repeated calls do nothing, so
// endRealtimeWork runs once per transfer.
void HttpClient::release(Transfer& t) {
    if (t.released) return;
    curl_multi_remove_handle(static_cast<CURLM*>(multi_), t.easy);
    curl_easy_cleanup(t.easy);
    t.easy = nullptr;
    t.released = true;
    engine_.endRealtimeWork();
}

void HttpClient::finishTransfer(Transfer& t, int curlCode) {
    HttpRequest& r = *t.req;
    if (r.isDone()) return;  // aborted by its owner; a finished request never changes
    long status = 0;
    curl_easy_getinfo(t.easy, CURLINFO_RESPONSE_CODE, &status);
    r.responseCode_ = status;
    auto code = static_cast<CURLcode>(curlCode);
    if (code != CURLE_OK) {
        std::string why;
        if (t.tooLarge || code == CURLE_FILESIZE_EXCEEDED) {
            why = "response larger than " + std::to_string(t.cap) + " bytes";
        } else {
            why = curl_easy_strerror(code);
            if (t.errbuf[0]) why += std::string(": ") + t.errbuf;
            if (code == CURLE_UNSUPPORTED_PROTOCOL) why += " (only http and https are allowed)";
        }
        r.failNetwork(why);
        return;
    }
    // Taken before the body is moved out.
    r.bytes_ = t.body.size();
    // An HTTP error is not a network error: the request still completes and a text request keeps
    // the server's body. A picture request skips decoding, since the body is probably an error
    // page.
    if (r.isHttpError()) r.setErrorText("HTTP error " + std::to_string(status));
    if (r.kind() == RequestKind::Image && !r.isHttpError()) {
        startDecode(t);
        return;
    }
    if (r.kind() == RequestKind::Text) r.text_ = std::move(t.body);
    t.body = std::string();
    r.complete();
}

void HttpClient::startDecode(Transfer& t) {
    if (!worker_) worker_ = std::make_unique<detail::ImageWorker>();
    PendingDecode p;
    p.req = t.req;
    p.cancelled = std::make_shared<std::atomic<bool>>(false);
    p.id = worker_->submit(std::move(t.body), t.imageLimits, p.cancelled);
    // A moved-from string has an unspecified value, so it is replaced explicitly.
    t.body = std::string();
    engine_.beginRealtimeWork();  // until the picture is handed over
    decoding_.push_back(std::move(p));
}

void HttpClient::poll() {
    if (!transfers_.empty() && multi_) pollTransfers();
    // worker_ exists whenever decoding_ has entries, since startDecode creates it before adding
    // one.
    if (!decoding_.empty()) handOverDecoded();
}

void HttpClient::pollTransfers() {
    auto* multi = static_cast<CURLM*>(multi_);
    int running = 0;
    curl_multi_perform(multi, &running);

    int left = 0;
    while (CURLMsg* m = curl_multi_info_read(multi, &left)) {
        if (m->msg != CURLMSG_DONE) continue;
        Transfer* t = nullptr;
        curl_easy_getinfo(m->easy_handle, CURLINFO_PRIVATE, &t);
        if (!t || t->released) continue;
        CURLcode result = m->data.result;  // read before the handle is removed
        finishTransfer(*t, result);
        // Comes after finishTransfer, so a decode started there already holds its own real-time
        // work and the engine sees no gap between download and decode.
        release(*t);
    }

    // Runs after the finished transfers were released, so none of them is judged too slow.
    auto now = Clock::now();
    for (auto& t : transfers_) {
        if (t->released) continue;
        // Aborted by its owner, or nobody holds it any more: stop spending bandwidth on it.
        if (t->req->isDone() || t->req.use_count() == 1) {
            t->req->failNetwork("aborted");
            release(*t);
            continue;
        }
        long windowMs = limits_.lowSpeedWindowMs;
        auto elapsedMs =
            std::chrono::duration_cast<std::chrono::milliseconds>(now - t->windowStart).count();
        // A window of 0 or less switches the check off. With the defaults, 900 bytes in 10000 ms
        // give 900000 < 1000000 and abort, while 1000 bytes reach the limit and pass.
        if (windowMs > 0 && elapsedMs >= windowMs) {
            size_t got = t->body.size() - t->windowBytes;
            // got / seconds < limit, without dividing
            if (static_cast<double>(got) * 1000.0 <
                static_cast<double>(limits_.lowSpeedBytesPerSecond) * elapsedMs) {
                t->req->failNetwork("transfer too slow: below " +
                                    std::to_string(limits_.lowSpeedBytesPerSecond) +
                                    " bytes/s for " + std::to_string(elapsedMs) + " ms");
                release(*t);
                continue;
            }
            // Each window is measured afresh, so a fast start cannot make up for a later stall.
            t->windowStart = now;
            t->windowBytes = t->body.size();
        }
    }
    // Erased only here, so the loops above never see the vector change under them.
    std::erase_if(transfers_, [](const std::unique_ptr<Transfer>& t) { return t->released; });
}

void HttpClient::handOverDecoded() {
    // A picture nobody waits for any more is not worth decoding.
    for (auto& p : decoding_)
        if (p.req->isDone() || p.req.use_count() == 1) p.cancelled->store(true);
    worker_->collect(decoded_);
    if (decoded_.empty()) return;
    // The worker keeps submission order, so results match the oldest pending decodes.
    size_t n = 0;
    for (auto& res : decoded_) {
        if (n >= decoding_.size() || decoding_[n].id != res.id) {
            log::error("net: a decoded picture came back out of order; dropped");
            continue;
        }
        HttpRequest& r = *decoding_[n].req;
        ++n;
        // Before the early exits below, so every matched result gives back the work begun in
        // startDecode, whatever its outcome.
        engine_.endRealtimeWork();
        if (r.isDone()) continue;  // aborted while it decoded
        if (!res.ok) {
            // A data error, not a network one: the download itself succeeded.
            r.failData(res.error);
            continue;
        }
        deliverImage(r, std::move(res.image));
    }
    decoded_.clear();
    // Only matched entries at the front go. With 7, 8 and 9 pending and results for 7 and 8, n is
    // 2 and 9 is the oldest for the next poll.
    decoding_.erase(decoding_.begin(), decoding_.begin() + static_cast<std::ptrdiff_t>(n));
}

void HttpClient::deliverImage(HttpRequest& r, Image&& img) {
    const size_t bytes = img.byteSize();
    // A null ticket means the budget refused the bytes; otherwise the ticket travels inside the
    // image.
    img.budgetTicket = budget_->take(bytes);
    if (!img.budgetTicket) {
        std::string why =
            "picture refused: its " + std::to_string(img.width) + "x" + std::to_string(img.height) +
            " pixels (" + megabytes(bytes) + ") would take decoded pictures past their budget of " +
            megabytes(budget_->cap()) + " (" + megabytes(budget_->used()) + " in use)";
        log::error("net: " + shortUrl(r.url()) + ": " + why);
        r.failData(why);
        return;
    }
    if (img.width != img.sourceWidth || img.height != img.sourceHeight)
        log::info("net: " + shortUrl(r.url()) + ": picture of " + std::to_string(img.sourceWidth) +
                  "x" + std::to_string(img.sourceHeight) + " scaled down to " +
                  std::to_string(img.width) + "x" + std::to_string(img.height) + " (" +
                  megabytes(bytes) + ")");
    r.image_ = std::make_shared<Image>(std::move(img));
    r.complete();
}

std::shared_ptr<HttpRequest> requestText(const std::string& url) {
    if (HttpClient* c = HttpClient::current()) return c->getText(url);
    return HttpRequest::failedRequest(url, RequestKind::Text, "no HTTP client is running");
}

std::shared_ptr<HttpRequest> requestImage(const std::string& url) {
    if (HttpClient* c = HttpClient::current()) return c->getImage(url);
    return HttpRequest::failedRequest(url, RequestKind::Image, "no HTTP client is running");
}

bool isInternetReachable() {
    HttpClient* c = HttpClient::current();
    return c && c->isReachable();
}

}  // namespace wf::net
