#include "platform/net/HttpRequest.h"

namespace wf::net {

void HttpRequest::abort() {
    if (isDone()) return;
    abortRequested_ = true;
    failNetwork("aborted");
}

std::shared_ptr<HttpRequest> HttpRequest::failedRequest(std::string url, RequestKind kind,
                                                        std::string why) {
    auto r = std::make_shared<HttpRequest>(std::move(url), kind);
    r->failNetwork(std::move(why));
    return r;
}

void HttpRequest::failNetwork(std::string why) {
    if (isDone()) return;
    networkError_ = true;
    errorText_ = std::move(why);
    complete();
}

void HttpRequest::complete() {
    if (!isDone()) finish();
}

}  // namespace wf::net
