/*
 * Runs the HTTP client against a server on the loopback interface and checks that a request ends
 * as a result or as a network, HTTP or data error with a reason. Requests move forward only while
 * the harness runs frames, so tests start one, pump frames until it is done and then look at it.
 * The engine's count of pending realtime work goes up with a running transfer and has to be back
 * at 0 after success, failure, abort or shutdown. Further tests cover size, time and picture
 * limits, the memory budget for decoded pictures, and decoding that leaves the frame loop running.
 */
#include <arpa/inet.h>
#include <gtest/gtest.h>
#include <netinet/in.h>
#include <sys/socket.h>
#include <unistd.h>

#include <algorithm>
#include <atomic>
#include <chrono>
#include <functional>
#include <optional>
#include <string>

#include "BigPng.h"
#include "Harness.h"
#include "LoopbackServer.h"
#include "TestImages.h"
#include "platform/core/Engine.h"
#include "platform/net/HttpClient.h"

using namespace wf;
using net::HttpClient;
using net::HttpRequest;

namespace {

// The client is built on the harness's engine, so it is declared after the harness and destroyed
// before it.
struct HttpClientTest : ::testing::Test {
    test::Harness h;
    HttpClient http{h.engine()};
    test::LoopbackServer srv;  // declared last: stops first

    HttpClientTest() {
        net::HttpLimits fast;
        fast.connectTimeoutMs = 2000;
        fast.totalTimeoutMs = 3000;
        http.setLimits(fast);
        // Stands in for the look at the machine's real network interfaces, so the tests also run
        // where only loopback exists.
        http.setInterfaceProbe([] { return true; });
    }
    // Runs frames until the request is done; the result is false if the time runs out first.
    bool run(const std::shared_ptr<HttpRequest>& r, double maxSeconds = 3.0) {
        return h.until([&] { return r->isDone(); }, maxSeconds);
    }
    static double wallNow() {
        return std::chrono::duration<double>(std::chrono::steady_clock::now().time_since_epoch())
            .count();
    }
    // Real time on a steady clock, so that a change of the system clock cannot disturb the limits
    // checked with it.
    static double wallSeconds(const std::function<void()>& f) {
        auto t0 = std::chrono::steady_clock::now();
        f();
        return std::chrono::duration<double>(std::chrono::steady_clock::now() - t0).count();
    }
};

// A loopback port that is bound but never listens: connecting to it is refused.
struct RefusingPort {
    int fd = -1;
    int port = 0;
    // The address leaves the port at 0, so the system picks a free one, and getsockname reads back
    // which. Keeping the socket open stops another program from taking the port and answering.
    RefusingPort() {
        fd = ::socket(AF_INET, SOCK_STREAM, 0);
        sockaddr_in a{};
        a.sin_family = AF_INET;
        a.sin_addr.s_addr = htonl(INADDR_LOOPBACK);
        ::bind(fd, reinterpret_cast<sockaddr*>(&a), sizeof a);
        socklen_t len = sizeof a;
        ::getsockname(fd, reinterpret_cast<sockaddr*>(&a), &len);
        port = ntohs(a.sin_port);
    }
    ~RefusingPort() { ::close(fd); }
};

class Fetcher : public Component {
    WF_COMPONENT(Fetcher)
public:
    std::string url, got;
    bool finished = false;
    void start() override { startRoutine(fetch()); }
    // Waits inside a routine and uses net::requestText, so the request goes through the engine's
    // client without a reference to it. The finished flag is set last, when the text is already in
    // place.
    Routine fetch() {
        auto req = net::requestText(url);
        co_await WaitFor{req};
        got = req->succeeded() ? req->text() : "error: " + req->errorText();
        finished = true;
    }
};

}  // namespace

TEST_F(HttpClientTest, TextRequestArrivesWhilePacingTheEngine) {
    srv.serve("/doc.xml", "<GameData/>");
    auto req = http.getText(srv.url("/doc.xml"));
    EXPECT_FALSE(req->isDone());
    EXPECT_EQ(h.engine().realtimeWorkPending(), 1);
    ASSERT_TRUE(run(req));
    EXPECT_TRUE(req->succeeded());
    EXPECT_EQ(req->text(), "<GameData/>");
    EXPECT_EQ(req->responseCode(), 200);
    EXPECT_TRUE(req->errorText().empty());
    // The client settles its count in a frame, so one more is run after the request is done.
    h.frames(1);
    EXPECT_EQ(h.engine().realtimeWorkPending(), 0);
    EXPECT_EQ(http.inFlight(), 0u);
}

TEST_F(HttpClientTest, RoutineWaitsForTheDownload) {
    srv.serve("/a.txt", "hello");
    auto* f = h.make("F")->addComponent<Fetcher>();
    // Set before any frame has run, as start() reads it.
    f->url = srv.url("/a.txt");
    ASSERT_TRUE(h.until([&] { return f->finished; }, 3.0));
    EXPECT_EQ(f->got, "hello");
}

// Every way a download can go wrong ends as an error with a reason, within the limits.
TEST_F(HttpClientTest, FailuresAreErrorsWithinTheLimits) {
    srv.serve("/missing", "not here", "text/plain", 404);
    srv.server().Get("/to-file", [](const httplib::Request&, httplib::Response& res) {
        res.set_redirect("file:///etc/passwd");
    });
    // Redirects to itself, so only a limit on redirects can end the request.
    srv.server().Get("/loop", [](const httplib::Request&, httplib::Response& res) {
        res.set_redirect("/loop");
    });
    srv.server().Get("/big", [](const httplib::Request&, httplib::Response& res) {
        res.set_content(std::string(5000, 'x'), "text/plain");
    });
    // No Content-Length: only counting in the write callback can stop it.
    srv.server().Get("/big-chunked", [](const httplib::Request&, httplib::Response& res) {
        res.set_chunked_content_provider("text/plain", [](size_t, httplib::DataSink& sink) {
            std::string part(512, 'y');
            // 10 * 512 = 5120 bytes, well over the limit of 1000 set for this case.
            for (int i = 0; i < 10; ++i) sink.write(part.data(), part.size());
            sink.done();
            return true;
        });
    });
    srv.server().Get("/silent", [this](const httplib::Request&, httplib::Response& res) {
        srv.nap(3000);
        res.set_content("late", "text/plain");
    });
    // Sends 20 bytes about every 20 ms, roughly 1000 bytes a second for some 6 seconds. That is
    // above the 10 bytes a second its case asks for, so only the total timeout can stop it.
    srv.server().Get("/trickle", [this](const httplib::Request&, httplib::Response& res) {
        res.set_chunked_content_provider("text/plain", [this](size_t, httplib::DataSink& sink) {
            for (int i = 0; i < 300 && !srv.stopping(); ++i) {
                if (!sink.write("zzzzzzzzzzzzzzzzzzzz", 20)) return false;
                srv.nap(20);
            }
            sink.done();
            return true;
        });
    });
    // Has to live until all cases have run, since the port is refused only while this socket holds
    // it.
    RefusingPort closed;
    std::string refusedUrl = "http://127.0.0.1:" + std::to_string(closed.port) + "/x";

    struct Case {
        std::string name, url;
        bool httpError;
        std::string errorPart;
        std::function<void(net::HttpLimits&)> limits;
    };
    // Only the 404 counts as an HTTP error, because there the server gave a full answer; the rest
    // are network errors.
    std::vector<Case> cases = {
        {"404", srv.url("/missing"), true, "404", nullptr},
        {"refused", "", false, "", nullptr},
        {"redirect to file", srv.url("/to-file"), false, "only http and https", nullptr},
        {"redirect loop", srv.url("/loop"), false, "redirect", nullptr},
        {"oversized", srv.url("/big"), false, "larger than 1000 bytes",
         [](net::HttpLimits& l) { l.maxTextBytes = 1000; }},
        {"oversized chunked", srv.url("/big-chunked"), false, "larger than 1000 bytes",
         [](net::HttpLimits& l) { l.maxTextBytes = 1000; }},
        {"silent server", srv.url("/silent"), false, "too slow",
         [](net::HttpLimits& l) { l.lowSpeedWindowMs = 250; }},
        {"total timeout", srv.url("/trickle"), false, "imeout",
         [](net::HttpLimits& l) {
             l.lowSpeedBytesPerSecond = 10;
             l.totalTimeoutMs = 300;
         }},
    };
    // Fills in the "refused" row by its index, so that row has to stay second.
    cases[1].url = refusedUrl;
    const net::HttpLimits base = http.limits();
    for (auto& c : cases) {
        SCOPED_TRACE(c.name);
        // Each case starts from the base limits, so the limits of one do not reach the next.
        net::HttpLimits l = base;
        if (c.limits) c.limits(l);
        http.setLimits(l);
        std::shared_ptr<HttpRequest> req;
        double wall = wallSeconds([&] {
            req = http.getText(c.url);
            ASSERT_TRUE(run(req));
        });
        // The silent server waits 3 s and the base total timeout is 3 s too, so ending within 1.5
        // s means the case's own limit did the work.
        EXPECT_LT(wall, 1.5);
        EXPECT_TRUE(req->failed());
        EXPECT_EQ(req->isHttpError(), c.httpError);
        EXPECT_EQ(req->isNetworkError(), !c.httpError);
        EXPECT_FALSE(req->errorText().empty());
        EXPECT_NE(req->errorText().find(c.errorPart), std::string::npos) << req->errorText();
        h.frames(1);
        EXPECT_EQ(h.engine().realtimeWorkPending(), 0);
    }
    http.setLimits(base);
}

TEST_F(HttpClientTest, AddressesOtherThanHttpFailAtOnce) {
    for (std::string url :
         {"", "file:///etc/passwd", "ftp://127.0.0.1/x", "gopher://a", "http:/"}) {
        SCOPED_TRACE(url);
        auto req = http.getText(url);
        // Done on return, without a frame having run and without counting as pending work.
        EXPECT_TRUE(req->isDone());
        EXPECT_TRUE(req->isNetworkError());
        EXPECT_FALSE(req->errorText().empty());
    }
    EXPECT_EQ(h.engine().realtimeWorkPending(), 0);
}

TEST_F(HttpClientTest, OfflineIsUnreachableAndFailsRequestsAtOnce) {
    srv.serve("/doc.xml", "<a/>");
    EXPECT_TRUE(http.isReachable());
    EXPECT_TRUE(net::isInternetReachable());
    http.setOffline(true);
    EXPECT_FALSE(http.isReachable());
    EXPECT_FALSE(net::isInternetReachable());
    auto req = net::requestText(srv.url("/doc.xml"));
    EXPECT_TRUE(req->isDone());
    EXPECT_TRUE(req->isNetworkError());
    EXPECT_NE(req->errorText().find("offline"), std::string::npos);
    // A few frames give a stray connection time to reach the server before its hits are counted.
    h.frames(3);
    EXPECT_EQ(srv.totalHits(), 0);

    http.setOffline(false);
    // No longer set offline, but without a network interface the client still counts as
    // unreachable.
    http.setInterfaceProbe([] { return false; });
    EXPECT_FALSE(http.isReachable());
}

TEST_F(HttpClientTest, ImagesDecodeToRgbaWithinTheCaps) {
    srv.serve("/small.png", test::makePng(4, 3), "image/png");
    srv.serve("/wide.png", test::makePng(100, 2), "image/png");
    srv.serve("/junk.png", "definitely not a picture", "image/png");
    srv.serve("/gone.png", "", "image/png", 404);

    auto ok = http.getImage(srv.url("/small.png"));
    ASSERT_TRUE(run(ok));
    ASSERT_TRUE(ok->succeeded()) << ok->errorText();
    ASSERT_TRUE(ok->image());
    EXPECT_EQ(ok->image()->width, 4);
    EXPECT_EQ(ok->image()->height, 3);
    ASSERT_EQ(ok->image()->pixels.size(), 4u * 3u * 4u);
    // Four bytes per pixel, row by row from the top: (2 * 4 + 3) * 4 = 44, the last pixel of the
    // 48-byte picture.
    const uint8_t* p = &ok->image()->pixels[(2 * 4 + 3) * 4];  // pixel (3, 2)
    EXPECT_EQ(p[0], 120);
    EXPECT_EQ(p[1], 80);
    EXPECT_EQ(p[2], 200);
    EXPECT_EQ(p[3], 255);

    net::HttpLimits l = http.limits();
    // The 100 x 2 picture breaks the width cap only; its height is well within.
    l.maxImageWidth = 64;
    l.maxImageHeight = 64;
    http.setLimits(l);
    auto wide = http.getImage(srv.url("/wide.png"));
    auto junk = http.getImage(srv.url("/junk.png"));
    auto gone = http.getImage(srv.url("/gone.png"));
    ASSERT_TRUE(run(wide) && run(junk) && run(gone));
    EXPECT_TRUE(wide->isDataError());
    EXPECT_FALSE(wide->image());
    EXPECT_NE(wide->errorText().find("100x2 exceeds"), std::string::npos) << wide->errorText();
    // The transfer itself went well, so a body that cannot be decoded is a data error, unlike the
    // 404 below.
    EXPECT_TRUE(junk->isDataError());
    EXPECT_FALSE(junk->errorText().empty());
    EXPECT_TRUE(gone->isHttpError());
    EXPECT_FALSE(gone->image());
}

// Pictures above the fit size are kept scaled down, and the pixels of the pictures alive at
// once stay under the budget: the one that would pass it is refused until others are let go.
TEST_F(HttpClientTest, PicturesAreScaledDownAndKeptUnderTheMemoryBudget) {
    // The red value 60 * i differs per picture, so a mix-up between them would show.
    for (int i = 0; i < 4; ++i)
        srv.serve("/mg" + std::to_string(i) + ".png",
                  test::makeFlatPng(256, 128, static_cast<uint8_t>(60 * i), 20, 30), "image/png");
    net::HttpLimits l = http.limits();
    // 256 x 128 has to shrink to a quarter to fit 64 x 64, which keeps its shape and gives 64 x
    // 32.
    l.fitImageWidth = 64;
    l.fitImageHeight = 64;
    // 8192 bytes after scaling. The budget of 24576 holds exactly three; a fourth would need
    // 32768.
    const size_t one = 64 * 32 * 4;
    l.maxDecodedImageBytes = 3 * one;
    http.setLimits(l);

    std::vector<std::shared_ptr<HttpRequest>> reqs;
    for (int i = 0; i < 4; ++i) {
        reqs.push_back(http.getImage(srv.url("/mg" + std::to_string(i) + ".png")));
        // Finished one at a time, so it is certain that the last one meets the full budget.
        ASSERT_TRUE(run(reqs.back()));
    }
    for (int i = 0; i < 3; ++i) {
        SCOPED_TRACE(i);
        ASSERT_TRUE(reqs[i]->succeeded()) << reqs[i]->errorText();
        const net::Image& img = *reqs[i]->image();
        EXPECT_EQ(img.width, 64);
        EXPECT_EQ(img.height, 32);
        EXPECT_EQ(img.sourceWidth, 256);
        EXPECT_EQ(img.sourceHeight, 128);
        EXPECT_EQ(img.pixels[0], 60 * i);
    }
    EXPECT_TRUE(h.log().contains("picture of 256x128 scaled down to 64x32", log::Level::Info));
    EXPECT_TRUE(reqs[3]->isDataError());
    EXPECT_FALSE(reqs[3]->image());
    EXPECT_NE(reqs[3]->errorText().find("budget"), std::string::npos) << reqs[3]->errorText();
    EXPECT_TRUE(h.log().containsError("/mg3.png: picture refused"));
    EXPECT_EQ(http.decodedImageBytes(), 3 * one);

    // Letting go of a picture gives its bytes back, also when a copy outlived the request.
    std::shared_ptr<const net::Image> kept = reqs[0]->image();
    reqs[0].reset();
    // The request is gone, but the copied pointer keeps the pixels alive, so they still count.
    EXPECT_EQ(http.decodedImageBytes(), 3 * one);
    kept.reset();
    EXPECT_EQ(http.decodedImageBytes(), 2 * one);
    // The picture refused before now fits: 2 * 8192 in use plus 8192 is exactly the budget.
    auto again = http.getImage(srv.url("/mg3.png"));
    ASSERT_TRUE(run(again));
    EXPECT_TRUE(again->succeeded()) << again->errorText();
    EXPECT_EQ(http.decodedImageBytes(), 3 * one);
    EXPECT_EQ(h.engine().realtimeWorkPending(), 0);
}

// A picture of 4096 x 4096 takes a good part of a second to decode; the frames go on
// meanwhile and it arrives later, whole.
TEST_F(HttpClientTest, LargePicturesDecodeWithoutHoldingUpTheFrame) {
    // Written on the server's thread and read in the frame loop, hence atomic. 0 means that the
    // body has not gone out yet.
    std::atomic<double> sentAt{0};
    const std::string big = test::makeBigFlatPng(4096, 4096, 10, 200, 30);
    srv.server().Get("/big.png", [&](const httplib::Request&, httplib::Response& res) {
        res.set_content(big, "image/png");
        sentAt = wallNow();
    });
    auto req = http.getImage(srv.url("/big.png"));
    // Frames that ran between the body going out and the picture being handed over: a decode
    // inside the frame loop leaves room for one or two.
    int framesMeanwhile = 0;
    double longest = 0;
    const double deadline = wallNow() + 60.0;
    while (!req->isDone() && wallNow() < deadline) {
        double t0 = wallNow();
        h.frames(1);
        longest = std::max(longest, wallNow() - t0);
        // Counts only frames begun after the server handed over the body, so waiting for the
        // server does not count as decoding time.
        if (sentAt > 0 && t0 >= sentAt) ++framesMeanwhile;
    }
    ASSERT_TRUE(req->succeeded()) << req->errorText();
    // Scaled down from 4096 under the limits in force here.
    EXPECT_EQ(req->image()->width, 1024);
    // Byte 1 of the first pixel is green, given as 200 above.
    EXPECT_EQ(req->image()->pixels[1], 200);
    EXPECT_GE(framesMeanwhile, 4) << "longest frame " << longest * 1000 << " ms";
    EXPECT_EQ(h.engine().realtimeWorkPending(), 0);

    // Shutting down while pictures wait to be decoded finishes them and balances the work.
    std::optional<HttpClient> second(std::in_place, h.engine());
    second->setInterfaceProbe([] { return true; });
    auto cut = second->getImage(srv.url("/big.png"));
    auto cut2 = second->getImage(srv.url("/big.png"));
    // Cleared so that the wait below sees the new transfers and not the time of the first one.
    sentAt = 0;
    ASSERT_TRUE(h.until([&] { return sentAt > 0; }, 5.0));
    h.frames(3);
    second.reset();
    // The requests outlive their client, so its shutdown has to finish them as errors; otherwise
    // whoever waits on them would wait forever.
    EXPECT_TRUE(cut->isNetworkError());
    EXPECT_TRUE(cut2->isNetworkError());
    EXPECT_EQ(h.engine().realtimeWorkPending(), 0);
}

// Bytes from the server never reach an error text, and so the log, raw.
TEST_F(HttpClientTest, ErrorTextsArePrintable) {
    // The length of 12 is needed because of the zero byte inside. The literal is split after \x00
    // since the e of "evil" would otherwise be read as another hex digit.
    srv.serve("/junk.png",
              std::string("\x1b[31m\xff\x00"
                          "evil\x07",
                          12),
              "image/png");
    auto junk = http.getImage(srv.url("/junk.png"));
    ASSERT_TRUE(run(junk));
    EXPECT_TRUE(junk->isDataError());
    // Printable ASCII only. Bytes of 0x80 and up fail as well, whether char is signed or not.
    for (char c : junk->errorText()) EXPECT_TRUE(c >= 0x20 && c < 0x7f) << junk->errorText();
    // The bytes are spelled out as escapes and not dropped, so the log still shows what arrived.
    EXPECT_NE(junk->errorText().find("\\x1b[31m\\xff\\x00"), std::string::npos)
        << junk->errorText();
}

TEST_F(HttpClientTest, AbortAndShutdownFinishRequestsAndBalanceTheWork) {
    srv.server().Get("/silent", [this](const httplib::Request&, httplib::Response& res) {
        srv.nap(3000);
        res.set_content("late", "text/plain");
    });
    auto aborted = http.getText(srv.url("/silent"));
    // Lets the transfer get under way, so that the abort hits a running one.
    h.frames(2);
    aborted->abort();
    // The abort takes effect on return, while the client drops the request from its own list in
    // the next frame.
    EXPECT_TRUE(aborted->isDone());
    EXPECT_TRUE(aborted->isNetworkError());
    h.frames(1);
    EXPECT_EQ(http.inFlight(), 0u);
    EXPECT_EQ(h.engine().realtimeWorkPending(), 0);

    // A request nobody holds any more is dropped too.
    http.getText(srv.url("/silent"));
    h.frames(2);
    EXPECT_EQ(http.inFlight(), 0u);

    auto pending = http.getText(srv.url("/silent"));
    std::optional<HttpClient> second(std::in_place, h.engine());
    auto cut = second->getText(srv.url("/silent"));
    // Both clients add to the same engine count, one running request each.
    EXPECT_EQ(h.engine().realtimeWorkPending(), 2);
    second.reset();  // shut down mid-transfer
    EXPECT_TRUE(cut->isDone());
    EXPECT_TRUE(cut->isNetworkError());
    // Shutting down one client takes back only its own share; the pending request of the other
    // still counts.
    EXPECT_EQ(h.engine().realtimeWorkPending(), 1);
    pending->abort();
    h.frames(1);
    EXPECT_EQ(h.engine().realtimeWorkPending(), 0);
}

// The harness alone creates no client, so the free functions have none to use: a request comes
// back already failed, not as null, and the network counts as unreachable.
TEST(HttpClientNoEngineClient, RequestsWithoutAClientFailAtOnce) {
    test::Harness h;
    auto req = net::requestText("http://127.0.0.1:1/x");
    EXPECT_TRUE(req->isDone());
    EXPECT_TRUE(req->isNetworkError());
    EXPECT_FALSE(net::isInternetReachable());
}
