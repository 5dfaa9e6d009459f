#include "PartPoints.h"

#include "CellPainter.h"
#include "ElementTypes.h"
#include "RunTasks.h"

#include <algorithm>
#include <thread>

namespace kiv {
namespace {

constexpr int XField = 3, YField = 4, ZField = 5, IField = 6, JField = 7, KField = 8;

} // namespace

PartGlyph PartGlyphOf(int typeGroup) {
    if (typeGroup < 0 || typeGroup >= int(ElementNames.size())) return PartGlyph::Dot;
    const std::string_view name = ElementNames[size_t(typeGroup)];
    if (name == "PT" || name == "BPT") return PartGlyph::Point;
    if (name == "CIR" || name == "ELL" || name == "HEX" || name == "SLT") return PartGlyph::Ring;
    if (name == "PLN") return PartGlyph::Plane;
    if (name == "CYL") return PartGlyph::Cylinder;
    if (name == "CON") return PartGlyph::Cone;
    if (name == "SPH") return PartGlyph::Sphere;
    if (name == "LN") return PartGlyph::Line;
    return PartGlyph::Dot;
}

void PartPoints::Clear() {
    *this = PartPoints();
}

void PartPoints::Reserve(size_t count) {
    x_.reserve(count), y_.reserve(count), z_.reserve(count), dir_.reserve(count * 3);
    row_.reserve(count), group_.reserve(count);
}

size_t PartPoints::FirstPointAtOrAfter(size_t row, size_t count) const {
    return size_t(std::lower_bound(row_.begin(), row_.begin() + ptrdiff_t(count), row, [](uint32_t r, size_t v) { return r < v; }) -
                  row_.begin());
}

void PartPoints::AddShownRows(const MeasurementTable& table, size_t firstShown, size_t count, unsigned threads) {
    struct Part {
        std::vector<double> x, y, z;
        std::vector<float> dir;
        std::vector<uint32_t> row;
        std::vector<uint8_t> group;
        size_t skipped = 0;
    };
    constexpr size_t RowsPerPart = 1 << 17;
    const size_t partCount = (count + RowsPerPart - 1) / RowsPerPart;
    std::vector<Part> parts(partCount);
    if (!threads) threads = MachineTaskThreads();
    std::atomic<bool> stop{false};
    RunTasks(partCount, threads, stop, [&](size_t p) {
        Part& part = parts[p];
        const size_t begin = firstShown + p * RowsPerPart;
        const size_t end = std::min(firstShown + count, begin + RowsPerPart);
        for (size_t shown = begin; shown < end; ++shown) {
            const RowView row = table.Record(shown);
            // The first nine lines and a text block's lines hold no features, whatever they begin with.
            if (row.RowNo() < HeaderRowLimit || row.RecordType() == TextRecordType ||
                !IsFeatureType(row.Text(MeasurementTable::TypeField)))
                continue;
            const auto x = PlotNumber(row, XField);
            const auto y = x ? PlotNumber(row, YField) : std::nullopt;
            const auto z = y ? PlotNumber(row, ZField) : std::nullopt;
            if (!z) {
                ++part.skipped;
                continue;
            }
            const auto i = PlotNumber(row, IField), j = PlotNumber(row, JField), k = PlotNumber(row, KField);
            const bool direction = i && j && k;
            part.x.push_back(*x);
            part.y.push_back(*y);
            part.z.push_back(*z);
            part.dir.insert(part.dir.end(), {direction ? float(*i) : 0.f, direction ? float(*j) : 0.f,
                                             direction ? float(*k) : 0.f});
            part.row.push_back(uint32_t(row.RowNo() - 1));
            part.group.push_back(uint8_t(TypeGroupOf(row)));
        }
    });
    size_t added = 0;
    for (const Part& part : parts)
        added += part.row.size();
    if (Size() + added > Capacity()) Reserve(Size() + added);
    for (Part& part : parts) {
        x_.insert(x_.end(), part.x.begin(), part.x.end());
        y_.insert(y_.end(), part.y.begin(), part.y.end());
        z_.insert(z_.end(), part.z.begin(), part.z.end());
        dir_.insert(dir_.end(), part.dir.begin(), part.dir.end());
        row_.insert(row_.end(), part.row.begin(), part.row.end());
        group_.insert(group_.end(), part.group.begin(), part.group.end());
        for (uint8_t g : part.group)
            ++groupCounts_[g];
        skipped_ += part.skipped;
        part = Part{};
    }
}

} // namespace kiv
