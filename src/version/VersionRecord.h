#pragma once

#include <cstdint>

namespace kiv {

// The version record, laid out as the fixed file information of a version resource: thirteen
// 32-bit words in the executable's own byte order. Only the signature and the file version are read.
struct VersionRecord {
    uint32_t dwSignature;
    uint32_t dwStrucVersion;
    uint32_t dwFileVersionMS;
    uint32_t dwFileVersionLS;
    uint32_t dwProductVersionMS;
    uint32_t dwProductVersionLS;
    uint32_t dwFileFlagsMask;
    uint32_t dwFileFlags;
    uint32_t dwFileOS;
    uint32_t dwFileType;
    uint32_t dwFileSubtype;
    uint32_t dwFileDateMS;
    uint32_t dwFileDateLS;
};
static_assert(sizeof(VersionRecord) == 52);

inline constexpr uint32_t VersionRecordSignature = 0xFEEF04BD;
inline constexpr uint32_t VersionRecordStrucVersion = 0x00010000;
// The name of the ELF section that holds the record.
inline constexpr char VersionSectionName[] = ".kivversion";

constexpr uint32_t VersionWords(uint16_t high, uint16_t low) {
    return uint32_t(high) << 16 | low;
}

} // namespace kiv
