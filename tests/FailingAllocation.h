#pragma once
// Replaces the program's operator new so that a test can make the Nth allocation from now fail
// (`allocationsLeft = N`). Include it in exactly one file of a test program.
#include <atomic>
#include <cstdlib>
#include <new>

namespace {

// Allocations left before the next one fails; negative while no failure is armed.
std::atomic<long> allocationsLeft{-1};

} // namespace

void* operator new(size_t size) {
    if (allocationsLeft.load() >= 0 && allocationsLeft.fetch_sub(1) == 0) throw std::bad_alloc();
    if (void* p = std::malloc(size ? size : 1)) return p;
    throw std::bad_alloc();
}
void operator delete(void* p) noexcept {
    std::free(p);
}
void operator delete(void* p, size_t) noexcept {
    std::free(p);
}
