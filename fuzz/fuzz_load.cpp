// Reader + loader on arbitrary bytes: never crashes, every row reads back within bounds, and the
// text cut into small chunks split on several threads gives the same rows as one chunk.
#include "LoadError.h"
#include "MeasurementTable.h"

#include <cstdint>
#include <cstdlib>

namespace {

bool Load(kiv::MeasurementTable& table, std::string_view bytes, const kiv::LoadOptions& options) {
    try {
        table.LoadFromBytes(kiv::ByteBuffer(bytes), ',', nullptr, options);
        return true;
    } catch (const kiv::LoadError&) {
        return false;
    }
}

} // namespace

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
    const std::string_view bytes(reinterpret_cast<const char*>(data), size);
    kiv::MeasurementTable table;
    const bool loaded = Load(table, bytes, {.threads = 1, .chunkBytes = 0});
    // The chunk size comes from the input, so the fuzzer moves the cuts around.
    kiv::MeasurementTable chunked;
    const size_t chunkBytes = size ? 1 + data[size - 1] % 64 : 1;
    if (Load(chunked, bytes, {.threads = 3, .chunkBytes = chunkBytes}) != loaded) std::abort();
    if (!loaded) return 0;
    if (chunked.TotalRowCount() != table.TotalRowCount()) std::abort();
    for (size_t r = 0; r < table.TotalRowCount(); ++r) {
        const kiv::RowView row = table.Row(r);
        if (row.RowNo() != int32_t(r + 1) || row.RecordType() < -1 || row.RecordType() > 28) std::abort();
        if (chunked.Row(r).RecordType() != row.RecordType()) std::abort();
        for (int f = kiv::MeasurementTable::TypeField; f <= kiv::MeasurementTable::LastTextField; ++f) {
            if (row.Text(f).size() > kiv::MeasurementTable::TextSize) std::abort();
            if (chunked.Row(r).Text(f) != row.Text(f)) std::abort();
        }
    }
    table.SetFilter(bytes.substr(0, 4));
    return 0;
}
