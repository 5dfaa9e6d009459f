#include "LargeMemory.h"

#include <algorithm>
#include <cstdlib>
#include <fstream>
#include <string>
#include <string_view>

#ifdef _WIN32
#ifndef NOMINMAX // the C++ library of mingw-w64 defines it already
#define NOMINMAX
#endif
#include <windows.h>
#endif

// ThreadSanitizer does not see memory pass between threads through munmap and mmap, nor pages
// move with mremap: its builds take their blocks from malloc, which it follows.
#if defined(__linux__) && !defined(__SANITIZE_THREAD__)
#define KIV_MAPPED_BLOCKS 1
#include <cassert>
#include <sys/mman.h>
#include <unistd.h>
#endif

namespace kiv {

#ifdef KIV_MAPPED_BLOCKS

namespace {

constexpr size_t HugePage = size_t(2) << 20;

bool IsMapped(size_t bytes) {
    return bytes >= HugePage;
}

// The system's page: 4 KiB on most machines, 16 or 64 KiB on some.
size_t PageSize() {
    static const size_t page = [] {
        const long size = ::sysconf(_SC_PAGESIZE);
        return size > 0 ? size_t(size) : size_t(4096);
    }();
    return page;
}

// Mappings end on a small page: the kernel backs only whole huge pages inside a mapping with huge
// pages, so the last part of a block costs no more than it holds.
size_t MappedSize(size_t bytes) {
    const size_t page = PageSize();
    return (bytes + page - 1) & ~(page - 1);
}

// Unmapping a range this code mapped fails only on wrong arguments: a fault here, never the
// system's refusal.
void Unmap(void* from, size_t bytes) noexcept {
    [[maybe_unused]] const int result = ::munmap(from, bytes);
    assert(result == 0);
}

// A fresh mapping on a huge page boundary: one page more is mapped, then the ends are cut off.
void* MapAligned(size_t mapped) {
    void* raw =
        ::mmap(nullptr, mapped + HugePage, PROT_READ | PROT_WRITE, MAP_PRIVATE | MAP_ANONYMOUS, -1, 0);
    if (raw == MAP_FAILED) throw std::bad_alloc();
    const auto start = reinterpret_cast<uintptr_t>(raw);
    const uintptr_t aligned = (start + HugePage - 1) & ~uintptr_t(HugePage - 1);
    if (aligned > start) Unmap(raw, aligned - start);
    if (const size_t tail = start + HugePage - aligned) Unmap(reinterpret_cast<void*>(aligned + mapped), tail);
    void* block = reinterpret_cast<void*>(aligned);
    // Only advice: a kernel without huge pages refuses it and gives small pages, which is as good.
    (void)::madvise(block, mapped, MADV_HUGEPAGE);
    return block;
}

} // namespace

void* AllocateLarge(size_t bytes) {
    if (IsMapped(bytes)) return MapAligned(MappedSize(bytes));
    void* block = std::malloc(bytes ? bytes : 1);
    if (!block) throw std::bad_alloc();
    return block;
}

void FreeLarge(void* block, size_t bytes) noexcept {
    if (IsMapped(bytes))
        Unmap(block, MappedSize(bytes));
    else
        std::free(block);
}

void* ResizeLarge(void* block, size_t oldBytes, size_t newBytes) {
    if (!IsMapped(oldBytes) && !IsMapped(newBytes)) {
        void* resized = std::realloc(block, newBytes ? newBytes : 1);
        if (!resized) throw std::bad_alloc();
        return resized;
    }
    if (IsMapped(oldBytes) && IsMapped(newBytes)) {
        const size_t oldMapped = MappedSize(oldBytes), newMapped = MappedSize(newBytes);
        if (newMapped <= oldMapped) {
            if (newMapped < oldMapped) Unmap(static_cast<char*>(block) + newMapped, oldMapped - newMapped);
            return block;
        }
        if (::mremap(block, oldMapped, newMapped, 0) != MAP_FAILED) return block; // grown in place
        // The pages move to a fresh aligned mapping without being copied.
        void* moved = MapAligned(newMapped);
        if (::mremap(block, oldMapped, oldMapped, MREMAP_MAYMOVE | MREMAP_FIXED, moved) != MAP_FAILED)
            return moved;
        std::memcpy(moved, block, oldMapped);
        Unmap(block, oldMapped);
        return moved;
    }
    void* resized = AllocateLarge(newBytes);
    std::memcpy(resized, block, std::min(oldBytes, newBytes));
    FreeLarge(block, oldBytes);
    return resized;
}

void ReleaseLarge(void* from, size_t bytes) noexcept {
    const uintptr_t page = PageSize();
    const auto start = (reinterpret_cast<uintptr_t>(from) + page - 1) & ~(page - 1);
    const auto end = (reinterpret_cast<uintptr_t>(from) + bytes) & ~(page - 1);
    // Only a hint that the pages are done with: if the kernel keeps them, they cost memory a while
    // longer and are freed with their block.
    if (end > start) (void)::madvise(reinterpret_cast<void*>(start), end - start, MADV_DONTNEED);
}

#else

void* AllocateLarge(size_t bytes) {
    void* block = std::malloc(bytes ? bytes : 1);
    if (!block) throw std::bad_alloc();
    return block;
}

void FreeLarge(void* block, size_t) noexcept {
    std::free(block);
}

void* ResizeLarge(void* block, size_t, size_t newBytes) {
    void* resized = std::realloc(block, newBytes ? newBytes : 1);
    if (!resized) throw std::bad_alloc();
    return resized;
}

void ReleaseLarge(void*, size_t) noexcept {}

#endif

uint64_t AvailableMemoryBytes() {
#if defined(__linux__)
    std::ifstream info("/proc/meminfo");
    constexpr std::string_view Key = "MemAvailable:";
    for (std::string line; std::getline(info, line);)
        if (line.starts_with(Key)) return std::strtoull(line.c_str() + Key.size(), nullptr, 10) * 1024;
    return UINT64_MAX;
#elif defined(_WIN32)
    MEMORYSTATUSEX status{};
    status.dwLength = sizeof status;
    return GlobalMemoryStatusEx(&status) ? uint64_t(status.ullAvailPhys) : UINT64_MAX;
#else
    return UINT64_MAX;
#endif
}

} // namespace kiv
