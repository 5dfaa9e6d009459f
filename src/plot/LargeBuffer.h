#pragma once

#include <cstddef>
#include <limits>
#include <new>
#include <type_traits>
#include <utility>
#include <vector>

#if defined(__linux__)
#include <sys/mman.h>
#endif

namespace kiv {

// An allocator for the plot's columns of millions of numbers: a block of 2 MiB or more is aligned
// to 2 MiB and, on Linux, asked to be backed by huge pages, so that first touching it costs a few
// page faults instead of one per 4 KiB. On a virtual machine those faults cost more than the
// reading of the numbers that fills the block.
template <typename T> struct LargeBufferAllocator {
    using value_type = T;
    static constexpr size_t HugePage = size_t(2) << 20;

    LargeBufferAllocator() = default;
    template <typename U> LargeBufferAllocator(const LargeBufferAllocator<U>&) noexcept {}

    T* allocate(size_t count) {
        if (count > size_t(std::numeric_limits<std::ptrdiff_t>::max()) / sizeof(T) / 2) throw std::bad_array_new_length();
        const size_t bytes = count * sizeof(T);
        if (bytes < HugePage) return static_cast<T*>(::operator new(bytes));
        const size_t rounded = (bytes + HugePage - 1) / HugePage * HugePage;
        void* block = ::operator new(rounded, std::align_val_t(HugePage));
#if defined(__linux__) && defined(MADV_HUGEPAGE)
        madvise(block, rounded, MADV_HUGEPAGE); // only advice: without it the block works the same
#endif
        return static_cast<T*>(block);
    }
    void deallocate(T* block, size_t count) noexcept {
        if (count * sizeof(T) < HugePage)
            ::operator delete(block);
        else
            ::operator delete(block, std::align_val_t(HugePage));
    }
    // Growing leaves the new elements unwritten (default, not value, initialised): every column
    // is written whole after it is sized, and zeroing it first would touch its pages twice, the
    // first time on the calling thread alone.
    template <typename U> void construct(U* place) noexcept(std::is_nothrow_default_constructible_v<U>) {
        ::new (static_cast<void*>(place)) U;
    }
    template <typename U, typename... Args> void construct(U* place, Args&&... args) {
        ::new (static_cast<void*>(place)) U(std::forward<Args>(args)...);
    }
    template <typename U> bool operator==(const LargeBufferAllocator<U>&) const noexcept { return true; }
};

template <typename T> using LargeBuffer = std::vector<T, LargeBufferAllocator<T>>;

} // namespace kiv
