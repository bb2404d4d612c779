// Measures what downloading large promotion pictures costs the frame loop: the longest frame
// while they arrive and decode, and the process's peak memory. Not a test; run it by hand:
//   build/tests/net/net_image_probe [count] [size] [chain|all] [png|jpeg]
// "chain" fetches one picture after another, as the more-games chain does; "all" all at once.
#include <sys/resource.h>

#include <algorithm>
#include <chrono>
#include <cstdio>
#include <cstdlib>
#include <memory>
#include <string>
#include <vector>

#include "BigPng.h"
#include "Harness.h"
#include "LoopbackServer.h"
#include "TestImages.h"
#include "platform/net/HttpClient.h"

using namespace wf;

namespace {

// The second field of statm is the resident set in pages, counted here as 4096 bytes each: 25600
// pages give 100 MB. The result is 0 if the file can't be opened or parsed.
double rssNowMb() {
    long pages = 0, resident = 0;
    if (FILE* f = std::fopen("/proc/self/statm", "r")) {
        if (std::fscanf(f, "%ld %ld", &pages, &resident) != 2) resident = 0;
        std::fclose(f);
    }
    return static_cast<double>(resident) * 4096.0 / 1048576.0;
}
// On Linux ru_maxrss is in kilobytes and never goes down, so it also covers the making of the
// pictures before the first download.
double peakRssMb() {
    rusage u{};
    getrusage(RUSAGE_SELF, &u);
    return static_cast<double>(u.ru_maxrss) / 1024.0;
}
}  // namespace

int main(int argc, char** argv) {
    const int count = argc > 1 ? std::atoi(argv[1]) : 10;
    const int size = argc > 2 ? std::atoi(argv[2]) : 4096;
    const bool chain = argc > 3 && std::string(argv[3]) == "chain";
    const bool jpeg = argc > 4 && std::string(argv[4]) == "jpeg";
    test::Harness h;
    net::HttpClient http(h.engine());
    http.setInterfaceProbe([] { return true; });
    test::LoopbackServer srv;
    size_t wire = 0;
    for (int i = 0; i < count; ++i) {
        // Wraps past 255: picture 13 gets 260 - 256 = 4.
        auto shade = static_cast<uint8_t>(20 * i);
        std::string pic = jpeg ? test::makeFlatJpeg(size, size, shade, 90, 160)
                               : test::makeBigFlatPng(size, size, shade, 90, 160, 255);
        wire += pic.size();
        srv.serve("/mg" + std::to_string(i) + ".png", std::move(pic), "image/png");
    }
    // Taken after the encoded pictures are stored in the server, so they count towards the
    // baseline and not the downloads.
    const double rssBefore = rssNowMb();
    double rssPeak = rssBefore;

    std::vector<std::shared_ptr<net::HttpRequest>> reqs;
    // The number of requests made so far is the index of the next picture, so the first call
    // fetches /mg0.png.
    auto next = [&] {
        reqs.push_back(http.getImage(srv.url("/mg" + std::to_string(reqs.size()) + ".png")));
    };
    for (int i = 0; i < (chain ? 1 : count); ++i) next();
    // Also drives the chain: when the newest request is done and pictures remain, it starts the
    // next one, so the loop has to call it on each turn. The count check keeps the loop going if a
    // new request is already done when all_of looks at it.
    auto allDone = [&] {
        if (chain && reqs.back()->isDone() && static_cast<int>(reqs.size()) < count) next();
        return std::all_of(reqs.begin(), reqs.end(), [](auto& r) { return r->isDone(); }) &&
               static_cast<int>(reqs.size()) == count;
    };
    double longestMs = 0, totalMs = 0;
    int frames = 0, slowFrames = 0;
    auto start = std::chrono::steady_clock::now();
    // The frame limit ends the run if a download never finishes.
    while (!allDone() && frames < 100000) {
        auto t0 = std::chrono::steady_clock::now();
        h.frames(1);
        // Read between frames, so a spike within a frame shows only in peakRssMb().
        rssPeak = std::max(rssPeak, rssNowMb());
        double ms = std::chrono::duration<double, std::milli>(std::chrono::steady_clock::now() - t0)
                        .count();
        longestMs = std::max(longestMs, ms);
        totalMs += ms;
        slowFrames += ms > 50.0;
        ++frames;
    }
    double wallS = std::chrono::duration<double>(std::chrono::steady_clock::now() - start).count();
    int ok = 0;
    size_t kept = 0;
    for (auto& r : reqs) {
        if (r->succeeded()) {
            ++ok;
            // The requests are still held in reqs, so these pixels are in memory together, in
            // chain mode too.
            kept += r->image()->pixels.size();
        } else {
            std::printf("failed: %s\n", r->errorText().c_str());
        }
    }
    std::printf("%d of %d pictures of %dx%d (%.0f KB each on the wire) in %.2f s, %d frames\n", ok,
                count, size, size, wire / 1024.0 / std::max(count, 1), wallS, frames);
    std::printf("longest frame %.1f ms, frames over 50 ms: %d, mean frame %.1f ms\n", longestMs,
                slowFrames, frames ? totalMs / frames : 0.0);
    std::printf(
        "decoded pixels kept: %.1f MB; resident %.0f MB before the downloads, %.0f MB at "
        "the highest frame, %.0f MB peak of the process\n",
        kept / 1048576.0, rssBefore, rssPeak, peakRssMb());
    return ok == count ? 0 : 1;
}
