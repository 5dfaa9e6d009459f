#pragma once

#include <cstddef>
#include <cstdint>
#include <cstring>
#include <new>
#include <type_traits>
#include <utility>
#include <vector>

namespace kiv {

// Memory for the load's big blocks (the decoded text and the per-row arrays). A first touch of
// fresh memory in small pages costs more than the whole split of the file, so on Linux blocks of
// a few MB are mapped on 2 MiB boundaries and offered to the kernel for transparent huge pages.
// Elsewhere, and for small blocks, they come from malloc. The kind of a block follows from its
// size, so every call takes the size the block was allocated or last resized with.
void* AllocateLarge(size_t bytes);
void FreeLarge(void* block, size_t bytes) noexcept;
// Keeps the first min(oldBytes, newBytes) bytes; shrinking a mapped block and growing it move no
// bytes. Throws std::bad_alloc and leaves the block as it was when it cannot.
void* ResizeLarge(void* block, size_t oldBytes, size_t newBytes);
// Gives the whole pages inside [from, from + bytes) back to the system; they read as zero after.
void ReleaseLarge(void* from, size_t bytes) noexcept;

// The capacity a load leaves its blocks: a report still being written grows, and its first
// appends then need not move the blocks (moving a large block's pages costs milliseconds on the
// window's thread). Pages never written cost no memory.
constexpr size_t WithGrowthRoom(size_t size) {
    return size + size / 8;
}

// Bytes of memory the system could give this process now without swapping (Linux: MemAvailable;
// Windows: the available physical memory); UINT64_MAX where it cannot tell.
uint64_t AvailableMemoryBytes();

// A growable array of plain values in such a block, for the table's per-row arrays.
template <typename T> class LargeArray {
    static_assert(std::is_trivially_copyable_v<T>);

  public:
    LargeArray() = default;
    LargeArray(LargeArray&& other) noexcept { swap(other); }
    LargeArray& operator=(LargeArray&& other) noexcept {
        LargeArray(std::move(other)).swap(*this);
        return *this;
    }
    ~LargeArray() {
        if (data_) FreeLarge(data_, capacity_ * sizeof(T));
    }

    void swap(LargeArray& other) noexcept {
        std::swap(data_, other.data_);
        std::swap(size_, other.size_);
        std::swap(capacity_, other.capacity_);
    }

    size_t size() const { return size_; }
    bool empty() const { return size_ == 0; }
    T* data() { return data_; }
    const T* data() const { return data_; }
    T& operator[](size_t i) { return data_[i]; }
    const T& operator[](size_t i) const { return data_[i]; }
    const T* begin() const { return data_; }
    const T* end() const { return data_ + size_; }

    void reserve(size_t capacity) {
        if (capacity > capacity_) set_capacity(capacity);
    }
    // New elements are left unwritten.
    void resize_for_overwrite(size_t size) {
        reserve(size);
        size_ = size;
    }
    void push_back(T value) {
        if (size_ == capacity_) set_capacity(capacity_ < 16 ? 16 : capacity_ * 2);
        data_[size_++] = value;
    }
    void shrink_to_fit() {
        if (size_ < capacity_) set_capacity(size_);
    }
    size_t capacity() const { return capacity_; }
    // Reallocates to exactly that many elements; fewer than the size drops the last ones.
    void set_capacity(size_t capacity) {
        if (capacity > SIZE_MAX / sizeof(T)) throw std::bad_alloc();
        if (capacity == 0) {
            LargeArray().swap(*this);
            return;
        }
        data_ = static_cast<T*>(data_ ? ResizeLarge(data_, capacity_ * sizeof(T), capacity * sizeof(T))
                                      : AllocateLarge(capacity * sizeof(T)));
        capacity_ = capacity;
        if (size_ > capacity) size_ = capacity;
    }

  private:
    T* data_ = nullptr;
    size_t size_ = 0;
    size_t capacity_ = 0;
};

// A standard allocator over the same blocks, for containers of plain values that may grow to
// millions (a plot's columns, a selection of scattered rows): first touching or copying one costs a
// few faults, not thousands. Growing leaves the new elements unwritten (default, not value,
// initialised): such columns are written whole after they are sized, and zeroing them first would
// touch their pages twice, the first time on the calling thread alone.
template <typename T> struct LargeAllocator {
    using value_type = T;
    LargeAllocator() = default;
    template <typename U> LargeAllocator(const LargeAllocator<U>&) noexcept {}
    T* allocate(size_t count) {
        if (count > SIZE_MAX / sizeof(T)) throw std::bad_alloc();
        return static_cast<T*>(AllocateLarge(count * sizeof(T)));
    }
    void deallocate(T* block, size_t count) noexcept { FreeLarge(block, count * sizeof(T)); }
    template <typename U> void construct(U* place) noexcept(std::is_nothrow_default_constructible_v<U>) {
        ::new (static_cast<void*>(place)) U;
    }
    template <typename U, typename... Args> void construct(U* place, Args&&... args) {
        ::new (static_cast<void*>(place)) U(std::forward<Args>(args)...);
    }
    template <typename U> bool operator==(const LargeAllocator<U>&) const noexcept { return true; }
};

// A vector in such blocks.
template <typename T> using LargeBuffer = std::vector<T, LargeAllocator<T>>;

} // namespace kiv
