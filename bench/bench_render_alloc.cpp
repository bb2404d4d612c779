/*
 * Counts the heap allocations of the process by replacing the allocation functions and charging
 * each call to the module that holds its return address. arm() builds the table of executable
 * address ranges, after which malloc, the operators new and their kin pass through charge() on
 * their way to glibc. The counters only grow, so a measurement is the difference of two snapshots,
 * both taken after the same arm(), because arming again rebuilds the table that gives the counter
 * slots their names. Snapshots and differences switch counting off while they work, so their own
 * lists are not counted.
 */
#include "bench_render_alloc.h"

#include <execinfo.h>

#include <algorithm>
#include <atomic>
#include <cstdint>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <new>

#if defined(__SANITIZE_ADDRESS__)
#define BENCH_ALLOC_COUNTING 0
#else
#define BENCH_ALLOC_COUNTING 1
#include <elf.h>
#include <link.h>
#endif

namespace {

// One executable segment, from lo up to but not including hi. A library with several such segments
// has several entries of the same name, which snapshot() adds up.
struct Module {
    uintptr_t lo = 0, hi = 0;
    char name[48] = {};
};
constexpr int kMaxModules = 192;
Module g_modules[kMaxModules];
int g_moduleCount = 0;
std::atomic<long> g_counts[kMaxModules + 1];  // the last one: unknown callers
// Bytes asked for, with the same slots as g_counts.
std::atomic<long> g_bytes[kMaxModules + 1];
// Also shields the tables: charge() does not look at them while this is false, and arm() rewrites
// them only then.
std::atomic<bool> g_armed{false};

// The executable's own copies of library functions that it exports to the shared libraries
// (std::string's members, for one): the driver's calls land in them too, so an allocation made
// there belongs to whoever called them.
struct Range {
    uintptr_t lo = 0, hi = 0;
};
// Functions beyond this number are not learned; allocations made in them are charged to the
// executable itself.
constexpr int kMaxShared = 1024;
Range g_shared[kMaxShared];
int g_sharedCount = 0;

// Returns kMaxModules for an address in no known module, which is also the index of the slot for
// unknown callers, so the result can index the counters directly.
int moduleOf(uintptr_t a) {
    for (int i = 0; i < g_moduleCount; ++i)
        if (a >= g_modules[i].lo && a < g_modules[i].hi) return i;
    return kMaxModules;
}

// A return address lies behind its call, so the bounds are shifted by one. For a function at
// 0x1000 of size 0x20, a call in its last bytes returns to 0x1020, which still belongs to it,
// while 0x1000 itself cannot be a return address from inside it.
bool inShared(uintptr_t a) {
    for (int i = 0; i < g_sharedCount; ++i)
        if (a > g_shared[i].lo && a <= g_shared[i].hi) return true;  // return addresses
    return false;
}

// Runs inside every replaced allocation function, so it must not allocate without a guard against
// its own recursion.
[[maybe_unused]] void charge(const void* caller, size_t bytes) {
    if (!g_armed.load(std::memory_order_relaxed)) return;
    auto a = reinterpret_cast<uintptr_t>(caller);
    int slot = moduleOf(a);
    if (slot < kMaxModules && inShared(a)) {
        // Walk up past the shared copies to the frame that asked. The walk's own first-time
        // set-up allocates; that nested call is charged plainly.
        static thread_local bool walking = false;
        if (!walking) {
            walking = true;
            // The search first finds the caller among the frames, which skips this file's own
            // functions, and then passes the shared copies. If ten frames are not enough, the slot
            // found from the caller's address is kept.
            void* frames[10];
            int n = backtrace(frames, 10);
            int i = 0;
            while (i < n && frames[i] != caller) ++i;
            while (i < n && inShared(reinterpret_cast<uintptr_t>(frames[i]))) ++i;
            if (i < n) slot = moduleOf(reinterpret_cast<uintptr_t>(frames[i]));
            walking = false;
        }
    }
    // Relaxed order is enough: each counter is a tally of its own, and no other data is published
    // through it.
    g_counts[slot].fetch_add(1, std::memory_order_relaxed);
    g_bytes[slot].fetch_add(static_cast<long>(bytes), std::memory_order_relaxed);
}

#if BENCH_ALLOC_COUNTING
// Reads the exported functions' address ranges from the executable's dynamic symbol table.
void learnSharedFunctions(uintptr_t base) {
    g_sharedCount = 0;
    FILE* f = std::fopen("/proc/self/exe", "rb");
    if (!f) return;
    ElfW(Ehdr) eh;
    auto readAt = [&](long off, void* to, size_t n) {
        // A failed seek or a short read both give false, so a truncated file ends the reading
        // instead of leaving rubbish in the structure.
        return std::fseek(f, off, SEEK_SET) == 0 && std::fread(to, 1, n, f) == n;
    };
    // The section headers are read as this process's own ELF type, so their size must match.
    if (readAt(0, &eh, sizeof eh) && eh.e_shentsize == sizeof(ElfW(Shdr))) {
        for (int s = 0; s < eh.e_shnum; ++s) {
            ElfW(Shdr) sh;
            if (!readAt(static_cast<long>(eh.e_shoff + s * sizeof sh), &sh, sizeof sh)) break;
            if (sh.sh_type != SHT_DYNSYM || sh.sh_entsize != sizeof(ElfW(Sym))) continue;
            for (size_t k = 0; k < sh.sh_size / sizeof(ElfW(Sym)); ++k) {
                ElfW(Sym) sym;
                if (!readAt(static_cast<long>(sh.sh_offset + k * sizeof sym), &sym, sizeof sym))
                    break;
                // Undefined symbols are imports whose code lies in another module, and a function
                // of size 0 would give an empty range.
                if (ELF64_ST_TYPE(sym.st_info) != STT_FUNC || sym.st_shndx == SHN_UNDEF ||
                    sym.st_size == 0 || g_sharedCount == kMaxShared)
                    continue;
                // Symbol values are relative to the load address. With base 0x55550000, value
                // 0x1200 and size 0x40 the range runs from 0x55551200 to 0x55551240.
                g_shared[g_sharedCount++] = {base + sym.st_value,
                                             base + sym.st_value + sym.st_size};
            }
        }
    }
    std::fclose(f);
}
#endif

}  // namespace

#if BENCH_ALLOC_COUNTING
extern "C" {
// glibc's own entry points under their internal names. Calling plain malloc from the replacements
// would call them again without end.
void* __libc_malloc(size_t);
void* __libc_calloc(size_t, size_t);
void* __libc_realloc(void*, size_t);
void __libc_free(void*);

// noinline: the return address must be the caller's, not one of an inlined copy.
__attribute__((noinline)) void* malloc(size_t n) {
    charge(__builtin_return_address(0), n);
    return __libc_malloc(n);
}
__attribute__((noinline)) void* calloc(size_t n, size_t s) {
    charge(__builtin_return_address(0), n * s);
    return __libc_calloc(n, s);
}
__attribute__((noinline)) void* realloc(void* p, size_t n) {
    // Each realloc counts as one allocation of the full new size, not of the growth.
    charge(__builtin_return_address(0), n);
    return __libc_realloc(p, n);
}
void free(void* p) {
    __libc_free(p);
}
}

namespace {
// Goes to glibc directly and not through the malloc above, so that one new is not counted twice. A
// size of 0 becomes 1 because operator new must return a non-null pointer even then.
__attribute__((always_inline)) inline void* cxxAllocate(size_t n, const void* caller) {
    charge(caller, n);
    return __libc_malloc(n ? n : 1);
}
}  // namespace

#pragma GCC diagnostic ignored "-Wmismatched-new-delete"
__attribute__((noinline)) void* operator new(size_t n) {
    if (void* p = cxxAllocate(n, __builtin_return_address(0))) return p;
    throw std::bad_alloc();
}
__attribute__((noinline)) void* operator new[](size_t n) {
    if (void* p = cxxAllocate(n, __builtin_return_address(0))) return p;
    throw std::bad_alloc();
}
// The nothrow forms report failure by returning null, where the plain forms throw.
__attribute__((noinline)) void* operator new(size_t n, const std::nothrow_t&) noexcept {
    return cxxAllocate(n, __builtin_return_address(0));
}
__attribute__((noinline)) void* operator new[](size_t n, const std::nothrow_t&) noexcept {
    return cxxAllocate(n, __builtin_return_address(0));
}
// All forms of delete end in __libc_free, matching the __libc_malloc behind each new above.
void operator delete(void* p) noexcept {
    __libc_free(p);
}
void operator delete[](void* p) noexcept {
    __libc_free(p);
}
void operator delete(void* p, size_t) noexcept {
    __libc_free(p);
}
void operator delete[](void* p, size_t) noexcept {
    __libc_free(p);
}
void operator delete(void* p, const std::nothrow_t&) noexcept {
    __libc_free(p);
}
void operator delete[](void* p, const std::nothrow_t&) noexcept {
    __libc_free(p);
}
#endif

namespace bench::alloc {

bool available() {
    return BENCH_ALLOC_COUNTING != 0;
}

void arm() {
#if BENCH_ALLOC_COUNTING
    // Counting is off while the tables are rebuilt and comes back on as the last step.
    g_armed = false;
    g_moduleCount = 0;
    uintptr_t exeBase = 0;
    dl_iterate_phdr(
        [](dl_phdr_info* info, size_t, void* self) {
            // The dynamic linker lists the main program with an empty name, which is how it is
            // recognised and called "ours" below.
            const char* path = info->dlpi_name ? info->dlpi_name : "";
            const char* base = std::strrchr(path, '/');
            base = base ? base + 1 : path;
            for (int i = 0; i < info->dlpi_phnum && g_moduleCount < kMaxModules; ++i) {
                const auto& ph = info->dlpi_phdr[i];
                // Only loaded segments that hold code can contain a return address.
                if (ph.p_type != PT_LOAD || !(ph.p_flags & PF_X)) continue;
                Module& m = g_modules[g_moduleCount++];
                m.lo = info->dlpi_addr + ph.p_vaddr;
                m.hi = m.lo + ph.p_memsz;
                // Copies at most 47 characters. The last byte is not written and stays zero, so a
                // longer name is cut but still ends properly; strncpy also pads with zeros, which
                // clears a longer name from an earlier arm().
                std::strncpy(m.name, *path ? base : "ours", sizeof m.name - 1);
            }
            if (!*path) *static_cast<uintptr_t*>(self) = info->dlpi_addr;
            return 0;
        },
        &exeBase);
    // Needs the load address that the walk above has just stored.
    learnSharedFunctions(exeBase);
    void* warm[2];
    backtrace(warm, 2);  // loads the unwinder now, not inside a counted call
    g_armed = true;
#endif
}

void disarm() {
    g_armed = false;
}

std::vector<ModuleCount> snapshot() {
    // The snapshot's own allocations are not the frame's.
    const bool armed = g_armed.exchange(false);
    std::vector<ModuleCount> out;
    // Merges entries of the same name, so the caller sees one line for each module, not for each
    // segment.
    auto add = [&](const char* name, long n, long bytes) {
        for (auto& m : out)
            if (m.module == name) {
                m.count += n;
                m.bytes += bytes;
                return;
            }
        out.push_back({name, n, bytes});
    };
    // Added first even when nothing was counted; difference() relies on finding the executable at
    // the front.
    add("ours", 0, 0);
    for (int i = 0; i < g_moduleCount; ++i)
        add(g_modules[i].name, g_counts[i].load(), g_bytes[i].load());
    add("unknown", g_counts[kMaxModules].load(), g_bytes[kMaxModules].load());
    // Restores the former state, so a snapshot taken while disarmed does not start the counting.
    g_armed = armed;
    return out;
}

std::vector<ModuleCount> difference(const std::vector<ModuleCount>& a,
                                    const std::vector<ModuleCount>& b) {
    const bool armed = g_armed.exchange(false);
    std::vector<ModuleCount> out;
    for (const auto& m : b) {
        // A module found only in the later snapshot keeps these zeros, so its whole count is the
        // difference.
        long before = 0, beforeBytes = 0;
        for (const auto& o : a)
            if (o.module == m.module) {
                before = o.count;
                beforeBytes = o.bytes;
            }
        out.push_back({m.module, m.count - before, m.bytes - beforeBytes});
    }
    // Starts at the second entry to leave the executable in front, so b must not be empty; a
    // snapshot has at least "ours" and "unknown". Modules with equal counts keep their order.
    std::stable_sort(out.begin() + 1, out.end(),
                     [](const ModuleCount& x, const ModuleCount& y) { return x.count > y.count; });
    g_armed = armed;
    return out;
}

}  // namespace bench::alloc
