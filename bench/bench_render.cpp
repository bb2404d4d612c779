// Frame cost of a real level against a naive renderer, in the same window of the same process.
//
//   xvfb-run -a -s "-screen 0 1920x1080x24" build/bench/bench_render [--theme N] [--runs N]
//       [--quality low|medium|high] [--assets DIR] [--shots DIR] [--size WxH] [--trace FILE]
//
// A theme scene is played by a scripted player (Play, gas down the ramp, boost in the air, the
// crash, the result screen) with the game's own systems at the fixed frame time, so every
// sitting renders the same frames. After each game frame the naive renderer (600 lit cubes,
// one draw call each) draws a frame into the same window, so machine load hits both alike.
// Printed per window size: median and p90 of the render work of a frame (the render system's
// draw, UI and swap) and of the whole game frame, against the naive frame; the per-pass times
// the renderer measures (GPU by timer queries, CPU on the main thread); the CPU time of all the
// process's threads per frame (the rasteriser's too: on a loaded machine it moves less than the
// wall time, so it tells changes apart where the frame times cannot); the heap allocations of
// a level frame, ours apart from the driver's; and the peak resident memory of the level and of
// the naive renderer, each alone in a fresh process with a window of the same size.
//
// Each measurement runs in a child process of this program (--child KIND WxH) so that memory
// peaks and GL state start clean.
#include <SDL.h>
#include <epoxy/gl.h>
#include <malloc.h>
#include <unistd.h>

#include <algorithm>
#include <chrono>
#include <cmath>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <fstream>
#include <map>
#include <string>
#include <vector>

#include "bench_render_alloc.h"
#include "bench_render_level.h"
#include "bench_render_naive.h"
#include "platform/render/RenderSystem.h"

namespace {

using Clock = std::chrono::steady_clock;
// Measured on a steady clock, so setting the system time during a run cannot distort or negate a
// duration.
double msSince(Clock::time_point t) {
    return std::chrono::duration<double, std::milli>(Clock::now() - t).count();
}
// CPU time of every thread of the process (the rasterizer's included), in ms.
double processCpuMs() {
    // A running total since the process started: callers subtract two readings. With several busy
    // threads the difference can exceed the wall time, as four threads each working for 5 ms add
    // 20 ms.
    timespec ts{};
    clock_gettime(CLOCK_PROCESS_CPUTIME_ID, &ts);
    return ts.tv_sec * 1e3 + ts.tv_nsec / 1e6;
}

// Filled by parse() from the command line. The parent rebuilds a command line from it in child(),
// so an option added here reaches the measurements only if child() passes it on too.
struct Args {
    std::string child;
    int width = 1280, height = 720;
    int theme = 1;
    int runs = 1;
    std::string quality;  // empty: the game's default (automatic)
    std::string assets;   // empty: the source tree's
    std::string shots;    // a folder: write screenshots of the run there instead of timing
    std::string trace;    // a file: one line per timed frame, to find what makes slow frames
};

// Nearest-rank quantile without interpolation. The vector is taken by value because nth_element
// reorders it. With 10 samples and q 0.9, 0.9 * 9 + 0.5 = 8.6 gives index 8, the ninth smallest; q
// 0.5 gives index 5, the upper of the two middle ones. No samples give 0.
double quantile(std::vector<double> v, double q) {
    if (v.empty()) return 0;
    size_t k = std::min(v.size() - 1, static_cast<size_t>(q * (v.size() - 1) + 0.5));
    std::nth_element(v.begin(), v.begin() + static_cast<long>(k), v.end());
    return v[k];
}

// The 1 and 5 minute averages, printed at the start and end of a sitting to show how busy the
// machine was.
std::string loadAverage() {
    std::ifstream in("/proc/loadavg");
    std::string one, five;
    in >> one >> five;
    return one + " " + five;
}

// The key must include its colon, since atof starts right behind it, skips the blanks and stops at
// the unit. The kernel writes kB, so a line holding 204800 gives 200. An absent key gives 0.
double statusMb(const char* key) {
    std::ifstream in("/proc/self/status");
    std::string line;
    while (std::getline(in, line))
        if (line.rfind(key, 0) == 0) return std::atof(line.c_str() + std::strlen(key)) / 1024.0;
    return 0;
}
// The kernel's high-water mark covers the whole life of the process and does not fall when memory
// is freed, hence one process for each thing measured.
double peakResidentMb() {
    return statusMb("VmHWM:");
}
// Resident memory by kind: the heap, anonymous maps (large blocks, JIT code, stacks), and the
// files mapped in, the biggest named apart (the driver's code is most of those).
void printResidentKinds() {
    std::ifstream in("/proc/self/smaps");
    std::map<std::string, double> kb;
    // The kind is kept across lines: a mapping's header line sets it, and the Rss line that
    // follows adds to it.
    std::string line, kind;
    while (std::getline(in, line)) {
        unsigned long lo = 0, hi = 0;
        // Cleared for each line, because sscanf leaves it alone when a mapping has no path; the
        // empty string then means anonymous.
        char path[512] = "";
        // Two matches mean a header line, with or without a path. One is not enough: a field such
        // as "Anonymous:" begins with a hex digit, so the first number is read before the missing
        // dash ends the match.
        if (std::sscanf(line.c_str(), "%lx-%lx %*s %*s %*s %*s %511s", &lo, &hi, path) >= 2) {
            const char* slash = std::strrchr(path, '/');
            // Only the file name is kept, so the several mappings of one library add up under one
            // kind. Names without a slash, such as [heap], stay whole.
            kind = path[0] == 0 ? "anonymous" : slash ? slash + 1 : path;
        } else if (line.rfind("Rss:", 0) == 0) {
            kb[kind] += std::atof(line.c_str() + 4);
        }
    }
    std::vector<std::pair<double, std::string>> kinds;
    for (const auto& [k, v] : kb) kinds.push_back({v, k});
    // Sorting through reverse iterators puts the largest first; the first five are printed by name
    // and the others summed.
    std::sort(kinds.rbegin(), kinds.rend());
    std::printf("  resident by kind (MB):");
    double rest = 0;
    for (size_t i = 0; i < kinds.size(); ++i)
        if (i < 5)
            std::printf("%s %s %.1f", i ? "," : "", kinds[i].second.c_str(), kinds[i].first / 1024);
        else
            rest += kinds[i].first;
    std::printf(", the rest %.1f\n", rest / 1024);
}

void printStage(const char* name) {
    // The counting malloc in bench_render_alloc.cpp hands its work to glibc, so glibc's own
    // statistics still describe this heap. They are in bytes, hence the 1048576.
    struct mallinfo2 mi = mallinfo2();
    std::printf("  resident after %-26s %6.1f MB (peak %.1f MB) heap %.1f MB mmapped %.1f\n", name,
                statusMb("VmRSS:"), peakResidentMb(), mi.uordblks / 1048576.0,
                mi.hblkhd / 1048576.0);
}

// ---- children -------------------------------------------------------------------------------

int naiveMemory(const Args& a) {
    // A non-zero return becomes the child's exit status, which child() in the parent records as
    // "failed".
    if (SDL_InitSubSystem(SDL_INIT_VIDEO) != 0) return 1;
    // The attributes apply to windows and contexts created afterwards, so they have to be set
    // before SDL_CreateWindow.
    SDL_GL_SetAttribute(SDL_GL_CONTEXT_PROFILE_MASK, SDL_GL_CONTEXT_PROFILE_CORE);
    SDL_GL_SetAttribute(SDL_GL_CONTEXT_MAJOR_VERSION, 3);
    SDL_GL_SetAttribute(SDL_GL_CONTEXT_MINOR_VERSION, 3);
    SDL_GL_SetAttribute(SDL_GL_DOUBLEBUFFER, 1);
    SDL_GL_SetAttribute(SDL_GL_DEPTH_SIZE, 24);
    SDL_Window* w = SDL_CreateWindow("naive", SDL_WINDOWPOS_CENTERED, SDL_WINDOWPOS_CENTERED,
                                     a.width, a.height, SDL_WINDOW_OPENGL);
    SDL_GLContext gl = w ? SDL_GL_CreateContext(w) : nullptr;
    if (!gl) return 1;
    // No waiting for the display's refresh at a swap.
    SDL_GL_SetSwapInterval(0);
    {
        // The inner block ends the naive renderer's life while its GL context still exists; the
        // context is deleted further down.
        auto naive = bench::NaiveRenderer::create(w);
        if (!naive) return 1;
        for (int i = 0; i < 600; ++i) {
            SDL_Event e;
            // The queue is emptied before each frame, and the events themselves are ignored.
            while (SDL_PollEvent(&e)) {
            }
            naive->frame(a.width, a.height);
        }
    }
    std::printf("naive renderer alone at %dx%d: peak %.1f MB\n", a.width, a.height,
                peakResidentMb());
    printResidentKinds();
    // The same peak once more for the parent: child() collects lines starting with @ and does not
    // echo them.
    std::printf("@peak_mb %.1f\n", peakResidentMb());
    SDL_GL_DeleteContext(gl);
    SDL_DestroyWindow(w);
    SDL_Quit();
    return 0;
}

int levelMemory(const Args& a) {
    std::printf("level alone at %dx%d:\n", a.width, a.height);
    // Passes printStage as the stage callback; shots() and timing() pass null there and stay
    // quiet.
    auto run = bench::LevelRun::start({a.theme, a.width, a.height, printStage, a.assets});
    if (!run) return 1;
    while (run->frame()) {
    }
    printStage("the run");
    printResidentKinds();
    // The end of the loop alone does not tell a finished run from a failed one. Returning here
    // leaves out the @peak_mb line, so main() reports the memory measurement as failed instead of
    // using a partial run.
    if (!run->failure().empty()) {
        std::fprintf(stderr, "bench_render: the run failed: %s\n", run->failure().c_str());
        return 1;
    }
    std::printf("@peak_mb %.1f\n", peakResidentMb());
    return 0;
}

// Screenshots of the scripted run every 60 frames into `dir`, to compare a change's pictures.
int shots(const Args& a) {
    auto run = bench::LevelRun::start({a.theme, a.width, a.height, nullptr, a.assets});
    if (!run) return 1;
    wf::render::Quality fixed;
    // Without a recognised quality name the setting is not touched and the game's automatic choice
    // stays.
    if (wf::render::parseQuality(a.quality, fixed)) run->render().setQuality(fixed);
    for (int frame = 0; run->frame(); ++frame) {
        // Counts from one in the file names: frame index 59 is the first one written, as
        // frame-0060.png, and 119 the next.
        if (frame % 60 != 59) continue;
        char name[64];
        std::snprintf(name, sizeof name, "/frame-%04d.png", frame + 1);
        if (!run->render().writeScreenshot(a.shots + name)) return 1;
    }
    return run->failure().empty() ? 0 : 1;
}

// Samples and totals gathered over all runs of one timing child. Ordinary frames fill the frame
// times, passGpu, passCpu and the totals; frames with synchronous pass timing fill only passSync,
// passSyncCpu and syncFrame. The two groups therefore differ in length and must not be paired by
// index.
struct Series {
    std::vector<double> level, frame, naive, levelCpu, naiveCpu;
    std::vector<double> levelShadowDrawn, levelShadowKept;  // level, by whether the map was redrawn
    std::vector<double> passGpu[wf::render::kPassCount], passCpu[wf::render::kPassCount],
        passSync[wf::render::kPassCount], passSyncCpu[wf::render::kPassCount];
    std::vector<double> syncFrame;
    // Indexed by the integer value of the quality, which timing() prints as low, medium, high in
    // that order.
    long qualityFrames[3] = {};
    std::map<std::string, long> levelAllocs, naiveAllocs;
    // Sums over the ordinary level frames, divided by the number of those frames when printed.
    long drawCalls = 0, objects = 0, particles = 0, casters = 0, vertices = 0, shadowVertices = 0;
    double gameSeconds = 0;
};

// Adds one frame's difference to the running totals. Modules with no allocations are skipped, so
// they do not appear as zero entries in the printed list.
void addAllocs(std::map<std::string, long>& into, const std::vector<bench::alloc::ModuleCount>& d) {
    for (const auto& m : d)
        if (m.count) into[m.module] += m.count;
}

void printAllocs(const char* what, const std::map<std::string, long>& counts, size_t frames) {
    // addAllocs() leaves out zero counts, so "ours" may be missing from the map, and at() would
    // throw.
    auto ours = counts.count("ours") ? counts.at("ours") : 0;
    // Averages per frame: 1200 allocations over 400 frames print as 3.00.
    std::printf("  allocations per %s frame: ours %.2f", what,
                frames ? static_cast<double>(ours) / frames : 0.0);
    std::vector<std::pair<long, std::string>> others;
    for (const auto& [m, n] : counts)
        if (m != "ours") others.push_back({n, m});
    std::sort(others.rbegin(), others.rend());
    // The total covers every other module, including the unknown callers, while only the six
    // largest are named after it.
    long total = 0;
    for (auto& o : others) total += o.first;
    std::printf("; driver and system libraries %.2f", frames ? double(total) / frames : 0.0);
    for (size_t i = 0; i < others.size() && i < 6; ++i)
        std::printf("%s %s %.2f", i ? "," : " (", others[i].second.c_str(),
                    double(others[i].first) / frames);
    std::printf("%s\n", others.empty() ? "" : ")");
}

// Plays the scripted run a.runs times, gathers everything in one Series, then prints a table for
// people and @ lines for the parent. Each run builds a new level and a new naive renderer, and the
// quantiles are taken over the samples of all runs together.
int timing(const Args& a) {
    Series s;
    for (int r = 0; r < a.runs; ++r) {
        auto run = bench::LevelRun::start({a.theme, a.width, a.height, nullptr, a.assets});
        if (!run) return 1;
        // The level run has made its window's GL context current; the naive renderer is built on
        // that window.
        SDL_Window* window = SDL_GL_GetCurrentWindow();
        auto naive = bench::NaiveRenderer::create(window);
        if (!naive) {
            std::fprintf(stderr, "bench_render: the naive renderer does not build\n");
            return 1;
        }
        wf::render::Quality fixed;
        if (wf::render::parseQuality(a.quality, fixed)) run->render().setQuality(fixed);
        for (int i = 0; i < 30; ++i) naive->frame(a.width, a.height);  // warm: shaders, buffers
        // Armed only after the warm-up because arm() records the modules mapped at that moment.
        // Code from a library loaded later would be charged to unknown callers.
        if (bench::alloc::available()) bench::alloc::arm();
        // Negative until the first frame that counts as part of the run.
        double runStart = -1;
        // The first run truncates the file and later runs append, so one file holds them all under
        // a single header. If it cannot be opened, the timing goes on without a trace.
        FILE* trace = a.trace.empty() ? nullptr : std::fopen(a.trace.c_str(), r ? "a" : "w");
        if (trace && r == 0)
            std::fprintf(trace,
                         "# %dx%d frame game_s render_ms naive_ms cpu_ms shadow_redrawn "
                         "quality draws vertices shadow_vertices particles opaque_main_ms "
                         "ui_main_ms swap_ms\n",
                         a.width, a.height);
        for (int frame = 0;; ++frame) {
            // Every fourth frame finishes each pass before the next starts, which tells what
            // each pass costs on its own; those frames are left out of the frame times.
            const bool profiled = frame % 4 == 3;
            // Has to be set before the frame is rendered. Frames 3, 7, 11 and so on are the
            // profiled ones.
            run->render().setSynchronousPassTiming(profiled);
            // Snapshots are taken outside the timed stretch, since building their lists takes time
            // of its own.
            auto before = bench::alloc::snapshot();
            // The CPU reading encloses the wall-clock reading, so the cost of reading the CPU
            // clock stays out of the frame time.
            double c0 = processCpuMs();
            auto t0 = Clock::now();
            bool more = run->frame();
            double frameMs = msSince(t0);
            double frameCpu = processCpuMs() - c0;
            auto after = bench::alloc::snapshot();
            // The call that reports the end is not a sample.
            if (!more) break;
            // Frames outside the scripted run are played but not recorded, and no naive frame
            // follows them.
            if (!run->inRun()) continue;
            if (runStart < 0) runStart = run->gameTime();
            const wf::render::FrameStats& st = run->render().lastFrameStats();
            // A profiled frame gives only pass costs. The continue below also skips its naive
            // frame, so level and naive keep the same number of samples.
            if (profiled) {
                double sum = 0;
                for (int p = 0; p < wf::render::kPassCount; ++p) {
                    // A negative time is stored as 0, so each pass has one sample for each
                    // profiled frame and the sum is not pulled down.
                    s.passSync[p].push_back(std::max(0.0, st.passes[p].syncMs));
                    s.passSyncCpu[p].push_back(std::max(0.0, st.passes[p].syncCpuMs));
                    sum += std::max(0.0, st.passes[p].syncMs);
                }
                s.syncFrame.push_back(sum);
                continue;
            }
            // The render system's own share of the frame; frameMs below is the whole call to
            // run->frame(), game systems included.
            s.level.push_back(st.frameMs);
            (st.shadowRefreshed ? s.levelShadowDrawn : s.levelShadowKept).push_back(st.frameMs);
            ++s.qualityFrames[static_cast<int>(run->render().quality())];
            s.frame.push_back(frameMs);
            s.levelCpu.push_back(frameCpu);
            for (int p = 0; p < wf::render::kPassCount; ++p) {
                // A negative time is no result from the timer query. It is left out instead of
                // clamped, so this list can be shorter than the others or stay empty.
                if (st.passes[p].gpuMs >= 0) s.passGpu[p].push_back(st.passes[p].gpuMs);
                s.passCpu[p].push_back(st.passes[p].cpuMs);
            }
            s.drawCalls += st.drawCalls;
            s.objects += st.objectsDrawn;
            s.particles += st.particlesDrawn;
            s.casters += st.shadowCasters;
            s.vertices += st.vertices;
            s.shadowVertices += st.shadowVertices;
            addAllocs(s.levelAllocs, bench::alloc::difference(before, after));

            // The naive frame is measured with the same readings in the same order as the level
            // frame, so the overhead of measuring is alike on both sides.
            before = bench::alloc::snapshot();
            c0 = processCpuMs();
            t0 = Clock::now();
            naive->frame(a.width, a.height);
            s.naive.push_back(msSince(t0));
            s.naiveCpu.push_back(processCpuMs() - c0);
            after = bench::alloc::snapshot();
            addAllocs(s.naiveAllocs, bench::alloc::difference(before, after));
            if (trace)
                std::fprintf(trace, "%d %.3f %.3f %.3f %.3f %d %d %d %d %d %d %.3f %.3f %.3f\n",
                             frame, run->gameTime(), st.frameMs, s.naive.back(), frameCpu,
                             st.shadowRefreshed ? 1 : 0, static_cast<int>(run->render().quality()),
                             st.drawCalls, st.vertices, st.shadowVertices, st.particlesDrawn,
                             st.passes[static_cast<int>(wf::render::Pass::Opaque)].cpuMs,
                             st.passes[static_cast<int>(wf::render::Pass::UI)].cpuMs, st.swapMs);
        }
        if (trace) std::fclose(trace);
        // Counting stops before the report and the teardown; the next run arms again and relearns
        // the modules.
        bench::alloc::disarm();
        if (!run->failure().empty()) {
            std::fprintf(stderr, "bench_render: the run failed: %s\n", run->failure().c_str());
            return 1;
        }
        s.gameSeconds += run->gameTime() - runStart;
        naive.reset();
    }
    // Ordinary frames of all runs, and the divisor of all the averages below. Profiled frames are
    // not in it.
    const size_t n = s.level.size();
    // Nothing to average, and the divisions below need at least one frame.
    if (n == 0) return 1;
    std::printf("%dx%d: %zu frames of Theme%d (%.1f s of game time, %d run%s)\n", a.width, a.height,
                n, a.theme, s.gameSeconds, a.runs, a.runs == 1 ? "" : "s");
    std::printf(
        "  per frame on average: %.0f draw calls, %.0f objects drawn, %.0f particles, "
        "%.0f shadow casters; %.0f vertices, %.0f in the shadow map\n",
        double(s.drawCalls) / n, double(s.objects) / n, double(s.particles) / n,
        double(s.casters) / n, double(s.vertices) / n, double(s.shadowVertices) / n);
    std::printf("  quality: %s; frames at low %ld, medium %ld, high %ld\n",
                a.quality.empty() ? "automatic" : a.quality.c_str(), s.qualityFrames[0],
                s.qualityFrames[1], s.qualityFrames[2]);
    std::printf("  %-28s %9s %9s\n", "ms", "median", "p90");
    auto row = [&](const char* name, const std::vector<double>& v) {
        std::printf("  %-28s %9.2f %9.2f\n", name, quantile(v, 0.5), quantile(v, 0.9));
    };
    row("level, render work", s.level);
    // The split is shown only if some frame redrew the shadows. The bracketed counts tell how many
    // samples stand behind each median.
    if (!s.levelShadowDrawn.empty()) {
        char name[48];
        std::snprintf(name, sizeof name, "  redrawing shadows (%zu)", s.levelShadowDrawn.size());
        row(name, s.levelShadowDrawn);
        std::snprintf(name, sizeof name, "  keeping them (%zu)", s.levelShadowKept.size());
        row(name, s.levelShadowKept);
    }
    row("level, whole game frame", s.frame);
    row("naive 600 cubes", s.naive);
    row("level frame, CPU all threads", s.levelCpu);
    row("naive frame, CPU all threads", s.naiveCpu);
    std::printf(
        "  per pass, median ms:   alone (finished)  its CPU, all threads  timer query  main "
        "thread\n");
    for (int p = 0; p < wf::render::kPassCount; ++p) {
        auto pass = static_cast<wf::render::Pass>(p);
        // Stays a dash when no timer query gave a result for this pass, so that it is not mistaken
        // for a time of 0.
        char gpu[16] = "-";
        if (!s.passGpu[p].empty())
            std::snprintf(gpu, sizeof gpu, "%.2f", quantile(s.passGpu[p], 0.5));
        std::printf("  %-22s %16.2f %21.2f %12s %12.2f\n", wf::render::passName(pass),
                    quantile(s.passSync[p], 0.5), quantile(s.passSyncCpu[p], 0.5), gpu,
                    quantile(s.passCpu[p], 0.5));
    }
    // The median of each profiled frame's sum, which need not equal the sum of the medians listed
    // above it.
    std::printf("  %-22s %16.2f\n", "sum of passes alone", quantile(s.syncFrame, 0.5));
    if (bench::alloc::available()) {
        printAllocs("level", s.levelAllocs, n);
        printAllocs("naive", s.naiveAllocs, n);
    } else {
        std::printf("  allocations: not counted in this build (sanitizer allocator)\n");
    }
    // Machine-readable results. The keys must match those main() looks up in the map from child().
    std::printf("@level_median %.4f\n@level_p90 %.4f\n@naive_median %.4f\n@naive_p90 %.4f\n",
                quantile(s.level, 0.5), quantile(s.level, 0.9), quantile(s.naive, 0.5),
                quantile(s.naive, 0.9));
    // The pass name becomes part of a key that child() reads with %63s, so it must not contain
    // blanks.
    for (int p = 0; p < wf::render::kPassCount; ++p)
        std::printf("@pass_cpu_%s %.4f\n", wf::render::passName(static_cast<wf::render::Pass>(p)),
                    quantile(s.passSyncCpu[p], 0.5));
    std::printf("@frame_median %.4f\n@frame_p90 %.4f\n", quantile(s.frame, 0.5),
                quantile(s.frame, 0.9));
    std::printf("@level_cpu %.4f\n@naive_cpu %.4f\n", quantile(s.levelCpu, 0.5),
                quantile(s.naiveCpu, 0.5));
    return 0;
}

// ---- parent ---------------------------------------------------------------------------------

// Runs this program as a child, echoes its report and returns its "@key value" lines.
std::map<std::string, double> child(const Args& a, const char* kind, int w, int h) {
    std::string self(4096, '\0');
    // readlink does not end the string with a zero, so the buffer is cut to the returned length.
    // On failure the name is empty, the command cannot start, and the status check after pclose
    // marks the result as failed.
    ssize_t len = readlink("/proc/self/exe", self.data(), self.size() - 1);
    self.resize(len > 0 ? static_cast<size_t>(len) : 0);
    // The trace name gets the width as a suffix, so the sizes do not overwrite each other: run.txt
    // becomes run.txt.1280 and run.txt.1920. The memory children receive the option as well but do
    // not open the file.
    std::string cmd =
        "'" + self + "' --child " + kind + " --size " + std::to_string(w) + "x" +
        std::to_string(h) + " --theme " + std::to_string(a.theme) + " --runs " +
        std::to_string(a.runs) + (a.quality.empty() ? "" : " --quality " + a.quality) +
        (a.assets.empty() ? "" : " --assets '" + a.assets + "'") +
        (a.trace.empty() ? "" : " --trace '" + a.trace + "." + std::to_string(w) + "'");
    std::map<std::string, double> out;
    // The child's error output goes straight to the terminal while this process's output may be
    // buffered; flushing keeps the two in order.
    std::fflush(stdout);
    FILE* p = popen(cmd.c_str(), "r");
    // An empty map is a failure for the callers as well, because the keys they test for are
    // missing.
    if (!p) return out;
    char line[1024];
    while (std::fgets(line, sizeof line, p)) {
        // Lines starting with @ become values, and all others are echoed as they arrive.
        if (line[0] == '@') {
            char key[64];
            double v = 0;
            if (std::sscanf(line + 1, "%63s %lf", key, &v) == 2) out[key] = v;
        } else {
            std::fputs(line, stdout);
        }
    }
    // Values read before the failure stay in the map, so callers must test for them or for this
    // key before using any.
    if (pclose(p) != 0) out["failed"] = 1;
    return out;
}

// Options come strictly in pairs. A last option without a value, an unknown name or a malformed
// size returns false, and main() prints the usage. Numbers are forced into range: a theme of 9
// becomes 5, and text that is no number becomes 1.
bool parse(int argc, char** argv, Args& a) {
    for (int i = 1; i < argc; ++i) {
        std::string k = argv[i];
        const char* v = i + 1 < argc ? argv[i + 1] : nullptr;
        if (!v) return false;
        if (k == "--child")
            a.child = v;
        else if (k == "--size" && std::sscanf(v, "%dx%d", &a.width, &a.height) == 2)
            ;
        else if (k == "--theme")
            a.theme = std::clamp(std::atoi(v), 1, 5);
        else if (k == "--runs")
            a.runs = std::max(1, std::atoi(v));
        else if (k == "--quality")
            a.quality = v;
        else if (k == "--assets")
            a.assets = v;
        else if (k == "--shots")
            a.shots = v;
        else if (k == "--trace")
            a.trace = v;
        else
            return false;
        // Steps over the value; the loop's own increment steps over the name.
        ++i;
    }
    return true;
}

}  // namespace

int main(int argc, char** argv) {
    Args a;
    if (!parse(argc, argv, a)) {
        std::fprintf(stderr,
                     "usage: bench_render [--theme 1..5] [--runs N] [--quality low|medium|high] "
                     "[--assets DIR] [--shots DIR] [--trace FILE]\n");
        return 2;
    }
    // Checked before anything else runs, so a missing display gives one clear message instead of a
    // failure from each child.
    if (!std::getenv("DISPLAY")) {
        std::fprintf(stderr,
                     "bench_render: no display; run under xvfb-run -a -s \"-screen 0 "
                     "1920x1080x24\"\n");
        return 1;
    }
    // The child kinds are the strings main() passes to child() below; they must stay the same in
    // both places.
    if (a.child == "naive-memory") return naiveMemory(a);
    if (a.child == "level-memory") return levelMemory(a);
    if (a.child == "timing") return timing(a);
    if (!a.shots.empty()) return shots(a);

    std::printf(
        "bench_render: Theme%d, a recorded crash against 600 naive lit cubes "
        "(%d cores, load average %s)\n\n",
        a.theme, static_cast<int>(sysconf(_SC_NPROCESSORS_ONLN)), loadAverage().c_str());
    // Upper limits for the level's time divided by the naive time at one window size. A p90 of 0
    // means no limit: it is neither printed as a target nor tested.
    struct Target {
        int w, h;
        double median, p90;
    };
    const Target sizes[] = {{1280, 720, 1.0, 1.5}, {1920, 1080, 1.2, 0}};
    std::vector<std::string> summary;
    bool ok = true;
    char buf[256];
    for (const Target& t : sizes) {
        auto r = child(a, "timing", t.w, t.h);
        // Tested before any lookup, because operator[] on the map would add a missing key as 0 and
        // give a meaningless ratio.
        if (r.count("failed") || !r.count("naive_median")) {
            summary.push_back("timing at " + std::to_string(t.w) + "x" + std::to_string(t.h) +
                              " failed");
            ok = false;
            // The other size and the memory are still measured; only the final verdict is already
            // lost.
            continue;
        }
        // With a level median of 5.5 ms and a naive one of 5.0 ms this is 1.10, which misses the
        // 1.0 target at 1280x720 and would meet the 1.2 target at 1920x1080.
        double med = r["level_median"] / r["naive_median"];
        double p90 = r["level_p90"] / r["naive_p90"];
        char p90Target[32] = "";
        if (t.p90 > 0) std::snprintf(p90Target, sizeof p90Target, " (target <= %.1fx)", t.p90);
        std::snprintf(buf, sizeof buf,
                      "%dx%d  median %.2fx (target <= %.1fx)  p90 %.2fx%s  whole game frame "
                      "median %.2fx  CPU of all threads %.2fx",
                      t.w, t.h, med, t.median, p90, p90Target,
                      r["frame_median"] / r["naive_median"], r["level_cpu"] / r["naive_cpu"]);
        summary.push_back(buf);
        // Compares the unrounded ratios, so a median of 1.003 is printed as 1.00x and still misses
        // a target of 1.0.
        ok = ok && med <= t.median && (t.p90 <= 0 || p90 <= t.p90);
        std::printf("\n");
    }
    // Run one after the other, so neither process competes with the other for memory or the
    // processor.
    auto naive = child(a, "naive-memory", 1280, 720);
    auto level = child(a, "level-memory", 1280, 720);
    if (naive.count("peak_mb") && level.count("peak_mb")) {
        // For example, 250 MB against 200 MB gives 1.25 and meets the 1.3 limit.
        double ratio = level["peak_mb"] / naive["peak_mb"];
        std::snprintf(buf, sizeof buf,
                      "peak windowed memory at 1280x720: level %.0f MB, naive %.0f MB, %.2fx "
                      "(target <= 1.3x)",
                      level["peak_mb"], naive["peak_mb"], ratio);
        summary.push_back(buf);
        ok = ok && ratio <= 1.3;
    } else {
        summary.push_back("memory measurement failed");
        ok = false;
    }
    // The lines were collected during the run, so the ratios stand together below the long reports
    // of the children.
    std::printf("summary (level / naive), load average now %s:\n", loadAverage().c_str());
    for (const auto& l : summary) std::printf("  %s\n", l.c_str());
    std::printf("%s\n", ok ? "all targets met" : "targets NOT met");
    return 0;
}
