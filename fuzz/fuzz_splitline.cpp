// SplitLine and the TXT count conversion on arbitrary text.
#include "SplitLine.h"

#include <cstdint>
#include <cstdlib>

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
    const std::string_view line(reinterpret_cast<const char*>(data), size);
    kiv::DynStringArray values;
    kiv::SplitLine(line, ',', values);
    for (std::string_view v : values) {
        // Each value must be a view into the line itself, never a copy.
        if (v.data() < line.data() || v.data() + v.size() > line.data() + line.size()) std::abort();
        // Values come back trimmed at both ends. The conversion results are discarded; the calls
        // only give the sanitizers a path to check.
        if (!v.empty() && (kiv::IsTrimmedChar(v.front()) || kiv::IsTrimmedChar(v.back()))) std::abort();
        (void)kiv::StrToIntDef(v, 0);
    }
    (void)kiv::StrToIntDef(line, 0);
    return 0;
}
