// Reader + loader on arbitrary bytes: never crashes, and every row reads back within bounds.
#include "LoadError.h"
#include "MeasurementTable.h"

#include <cstdint>
#include <cstdlib>

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
    kiv::MeasurementTable table;
    try {
        table.LoadFromBytes(kiv::ByteBuffer(std::string_view(reinterpret_cast<const char*>(data), size)));
    } catch (const kiv::LoadError&) {
        return 0;
    }
    for (size_t r = 0; r < table.TotalRowCount(); ++r) {
        const kiv::RowView row = table.Row(r);
        if (row.RowNo() != int32_t(r + 1) || row.RecordType() < -1 || row.RecordType() > 28) std::abort();
        for (int f = kiv::MeasurementTable::TypeField; f <= kiv::MeasurementTable::LastTextField; ++f)
            if (row.Text(f).size() > kiv::MeasurementTable::TextSize) std::abort();
    }
    table.SetFilter(std::string_view(reinterpret_cast<const char*>(data), size < 4 ? size : 4));
    return 0;
}
