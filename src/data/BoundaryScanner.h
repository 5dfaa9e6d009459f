#pragma once

#include <cstddef>
#include <cstdint>

#if defined(__SSE2__)
#include <emmintrin.h>
#endif

namespace kiv {

// Calls visit(position) for every byte of the text that is the separator, CR or LF, in order.
// Loading a file spends most of its time finding these; sixteen bytes are tested at once.
template <typename Visit> void ForEachBoundary(const char* data, size_t size, char separator, Visit&& visit) {
    size_t block = 0;
#if defined(__SSE2__)
    const __m128i sep = _mm_set1_epi8(separator), cr = _mm_set1_epi8('\r'), lf = _mm_set1_epi8('\n');
    const auto maskOf16 = [&](size_t at) -> uint64_t {
        const __m128i bytes = _mm_loadu_si128(reinterpret_cast<const __m128i*>(data + at));
        const __m128i hit = _mm_or_si128(_mm_cmpeq_epi8(bytes, sep),
                                         _mm_or_si128(_mm_cmpeq_epi8(bytes, cr), _mm_cmpeq_epi8(bytes, lf)));
        return static_cast<uint32_t>(_mm_movemask_epi8(hit));
    };
    for (; block + 64 <= size; block += 64) {
        uint64_t mask = maskOf16(block) | maskOf16(block + 16) << 16 | maskOf16(block + 32) << 32 |
                        maskOf16(block + 48) << 48;
        while (mask) {
            visit(block + static_cast<size_t>(__builtin_ctzll(mask)));
            mask &= mask - 1;
        }
    }
#endif
    for (size_t at = block; at < size; ++at)
        if (data[at] == separator || data[at] == '\r' || data[at] == '\n') visit(at);
}

} // namespace kiv
