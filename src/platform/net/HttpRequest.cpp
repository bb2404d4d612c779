/*
 * Ends a request at most once: abort, failNetwork and failData do nothing after it is done. Each
 * failure sets its flag and text before complete, so a finished request already carries its
 * reason.
 */
#include "platform/net/HttpRequest.h"

#include "platform/net/TextSafety.h"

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
    setErrorText(why);
    complete();
}

void HttpRequest::failData(std::string why) {
    if (isDone()) return;
    dataError_ = true;
    setErrorText(why);
    complete();
}

void HttpRequest::setErrorText(std::string_view why) {
    // Messages can contain addresses or server text, hence the filtering through printableText.
    errorText_ = printableText(why);
}

void HttpRequest::complete() {
    if (!isDone()) finish();
}

}  // namespace wf::net
