// Counts heap allocations made through operator new, for tests that check a steady state
// allocates nothing. Linking this replaces the global allocation operators of the test program
// (every plain, array and nothrow form, so no pointer is freed by a mismatched operator).
#pragma once

namespace wf::test {

// Allocations made since the program started (monotonic, all threads).
long allocationCount();

// Counts the allocations made during its lifetime.
class AllocationScope {
public:
    AllocationScope() : start_(allocationCount()) {}
    long count() const { return allocationCount() - start_; }

private:
    long start_;
};

}  // namespace wf::test
