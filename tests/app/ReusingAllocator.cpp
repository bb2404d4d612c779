// Preloaded into the game (LD_PRELOAD) to hand a freed block straight back to the next request of
// its size: an object made just after another of its kind died then takes the dead one's address.
// The system allocator does that only now and then (it depends on the paths and environment the
// process was started with), so a session that takes an address for an object's identity plays
// differently from one run to the next; under this allocator it does so every time.
#include <malloc.h>

#include <cstddef>
#include <cstdlib>
#include <mutex>
#include <new>

namespace {

constexpr size_t kAlign = 16;
// Objects of the size of components and scene objects; smaller blocks are left to the system.
constexpr size_t kMin = 256;
constexpr size_t kMax = size_t{1} << 16;

// The usable size malloc gives a request of n bytes; every block kept here was asked for with
// exactly this size, so a block in a class holds at least that class's requests.
size_t classSize(size_t n) {
    size_t chunk = (n + 8 + kAlign - 1) & ~(kAlign - 1);
    return (chunk < 32 ? 32 : chunk) - 8;
}

std::mutex g_mutex;
// Per class, the freed blocks last in first out, chained through their first word (no
// allocation here: operator new must not call itself).
void* g_free[kMax / kAlign + 1];

void* take(size_t n) {
    const size_t size = classSize(n);
    if (size >= kMin && size <= kMax) {
        std::lock_guard lock(g_mutex);
        void*& head = g_free[size / kAlign];
        if (head) {
            void* p = head;
            head = *static_cast<void**>(p);
            return p;
        }
    }
    void* p = std::malloc(size);
    if (!p) throw std::bad_alloc();
    return p;
}

void give(void* p) {
    if (!p) return;
    const size_t size = malloc_usable_size(p);
    if (size >= kMin && size <= kMax) {
        std::lock_guard lock(g_mutex);
        void*& head = g_free[size / kAlign];
        *static_cast<void**>(p) = head;
        head = p;
        return;
    }
    std::free(p);
}

}  // namespace

void* operator new(size_t n) {
    return take(n);
}
void* operator new[](size_t n) {
    return take(n);
}
void* operator new(size_t n, const std::nothrow_t&) noexcept {
    try {
        return take(n);
    } catch (...) {
        return nullptr;
    }
}
void* operator new[](size_t n, const std::nothrow_t&) noexcept {
    try {
        return take(n);
    } catch (...) {
        return nullptr;
    }
}
void operator delete(void* p) noexcept {
    give(p);
}
void operator delete[](void* p) noexcept {
    give(p);
}
void operator delete(void* p, size_t) noexcept {
    give(p);
}
void operator delete[](void* p, size_t) noexcept {
    give(p);
}
void operator delete(void* p, const std::nothrow_t&) noexcept {
    give(p);
}
void operator delete[](void* p, const std::nothrow_t&) noexcept {
    give(p);
}
