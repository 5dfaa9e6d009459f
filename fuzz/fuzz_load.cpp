// Reader + loader on arbitrary bytes: never crashes, every row reads back within bounds, the text
// cut into small chunks split on several threads gives the same rows as one chunk, and a prefix
// loaded and then followed by the rest in appended pieces ends with the rows of one whole load.
#include "LoadError.h"
#include "MeasurementTable.h"

#include <algorithm>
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

// Loads a prefix, then appends the rest in pieces whose cuts follow from the input, under a filter
// from the input; aborts unless every row, the counts and the shown rows equal the whole load's.
void CheckFollow(const kiv::MeasurementTable& whole, std::string_view bytes) {
    uint64_t seed = 1469598103934665603u;
    for (unsigned char c : bytes)
        seed = (seed ^ c) * 1099511628211u;
    const auto next = [&seed] {
        seed = seed * 6364136223846793005u + 1442695040888963407u;
        return seed >> 33;
    };
    const size_t cut = bytes.empty() ? 0 : next() % (bytes.size() + 1);
    if (cut < 4) return; // too short to tell the encoding: such a file is read whole
    const std::string filter(bytes.substr(0, next() % 3));
    kiv::MeasurementTable followed;
    followed.SetFilter(filter);
    if (!Load(followed, bytes.substr(0, cut), {.threads = 1, .chunkBytes = 0})) std::abort();
    for (size_t at = cut; at < bytes.size();) {
        const size_t piece = std::min(bytes.size() - at, size_t(1 + next() % (next() % 2 ? 4 : 200)));
        if (!followed.AppendFileBytes(bytes.substr(at, piece))) std::abort();
        at += piece;
    }
    kiv::MeasurementTable reference;
    reference.SetFilter(filter);
    if (!Load(reference, bytes, {.threads = 1, .chunkBytes = 0})) std::abort();
    if (followed.TotalRowCount() != whole.TotalRowCount() || followed.FileBytes() != bytes.size())
        std::abort();
    if (followed.KeywordFormCounts() != whole.KeywordFormCounts()) std::abort();
    for (size_t r = 0; r < whole.TotalRowCount(); ++r) {
        const kiv::RowView row = whole.Row(r), other = followed.Row(r);
        if (other.RecordType() != row.RecordType() || other.Span() != row.Span()) std::abort();
        for (int f = kiv::MeasurementTable::TypeField; f <= kiv::MeasurementTable::LastTextField; ++f)
            if (other.Text(f) != row.Text(f)) std::abort();
    }
    if (followed.RecordCount() != reference.RecordCount()) std::abort();
    for (size_t i = 0; i < reference.RecordCount(); ++i)
        if (followed.Record(i).RowNo() != reference.Record(i).RowNo()) std::abort();
    if (followed.FilledColumnCounts() != reference.FilledColumnCounts()) std::abort();
    // The per-type counts a later filter adds up came through the follow too.
    followed.SetFilter("");
    reference.SetFilter("");
    if (followed.FilledColumnCounts() != reference.FilledColumnCounts()) std::abort();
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
    CheckFollow(table, bytes);
    table.SetFilter(bytes.substr(0, 4));
    return 0;
}
