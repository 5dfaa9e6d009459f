// The version reader on arbitrary bytes: it either finds a record or raises, and never reads outside
// the bytes it was given (the sanitizers catch that).
#include "FileVersion.h"

#include <cstdint>
#include <cstdlib>
#include <vector>

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
    // A buffer of exactly the input's size, so that one byte too far is caught.
    const std::vector<uint8_t> bytes(data, data + size);
    try {
        const kiv::FileVersion version = kiv::ReadFileVersionFromBytes(bytes.data(), bytes.size());
        if (kiv::FormatFileVersion(version, true).empty()) std::abort();
    } catch (const kiv::SystemError& e) {
        if (e.Code() != kiv::BadExecutableError && e.Code() != kiv::NoVersionRecordError) std::abort();
    }
    return 0;
}
