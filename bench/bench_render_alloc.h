// Heap allocations of the benchmark process, sorted by the module that asked for them.
//
// Linking bench_render_alloc.cpp replaces malloc, calloc, realloc and the global operator new
// of the whole process (the GL driver included). While counting is armed each call is charged
// to the module holding its return address: the benchmark executable (our code, linked
// statically), or a shared library by name (the driver, LLVM, X11, the C++ runtime...).
// Sanitizer builds keep the sanitizer's allocator and count nothing (available() is false).
#pragma once

#include <string>
#include <vector>

namespace bench {

namespace alloc {

bool available();
// Learns the loaded modules (call after the window and GL driver are up) and starts counting.
void arm();
void disarm();

struct ModuleCount {
    std::string module;  // "ours" for the executable
    long count = 0;
    long bytes = 0;  // asked for (not what is still held)
};
// Counts so far, per module, the executable first.
std::vector<ModuleCount> snapshot();
// The difference b - a, largest first (the executable stays first).
std::vector<ModuleCount> difference(const std::vector<ModuleCount>& a,
                                    const std::vector<ModuleCount>& b);

}  // namespace alloc

}  // namespace bench
