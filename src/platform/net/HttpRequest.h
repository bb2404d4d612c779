// One HTTP GET in flight or finished. It is an asynchronous operation, so a routine can wait
// for it:   auto req = net::requestText(url);  co_await WaitFor{req};
// Results are valid once isDone(); a finished request never changes again.
#pragma once

#include <memory>
#include <string>
#include <string_view>

#include "platform/core/Scene.h"
#include "platform/net/Image.h"

namespace wf::net {

enum class RequestKind { Text, Image };

class HttpRequest : public AsyncOperation {
public:
    HttpRequest(std::string url, RequestKind kind) : url_(std::move(url)), kind_(kind) {}

    const std::string& url() const { return url_; }
    RequestKind kind() const { return kind_; }

    // Done without any error: the body arrived whole, the status was below 400 and, for an
    // image request, the picture decoded within the limits.
    bool succeeded() const {
        return isDone() && !isNetworkError() && !isHttpError() && !dataError_;
    }
    bool failed() const { return isDone() && !succeeded(); }
    // No complete response: offline, refused, timed out, too slow, too large, bad address,
    // disallowed redirect, aborted.
    bool isNetworkError() const { return networkError_; }
    // The server answered with a status of 400 or more.
    bool isHttpError() const { return responseCode_ >= 400; }
    // The body arrived but is not a usable picture (image requests only).
    bool isDataError() const { return dataError_; }
    // Status of the last response (after redirects); 0 when none came.
    long responseCode() const { return responseCode_; }
    // Empty on success. Printable ASCII only: bytes from the server are escaped.
    const std::string& errorText() const { return errorText_; }

    // The body (text requests; also kept for HTTP error responses).
    const std::string& text() const { return text_; }
    // The decoded picture (image requests that succeeded), else null.
    const std::shared_ptr<const Image>& image() const { return image_; }
    size_t bytesReceived() const { return bytes_; }

    // Cancels a request in flight; it finishes at once as a network error "aborted".
    void abort();

    // A request that finished before it started, as a network error with this reason.
    static std::shared_ptr<HttpRequest> failedRequest(std::string url, RequestKind kind,
                                                      std::string why);

private:
    friend class HttpClient;
    void failNetwork(std::string why);
    void failData(std::string why);
    void setErrorText(std::string_view why);
    void complete();

    std::string url_;
    RequestKind kind_;
    bool networkError_ = false;
    bool dataError_ = false;
    long responseCode_ = 0;
    std::string errorText_;
    std::string text_;
    std::shared_ptr<const Image> image_;
    size_t bytes_ = 0;
    bool abortRequested_ = false;
};

}  // namespace wf::net
