#include "PartPoints.h"

#include "CellPainter.h"
#include "ElementTypes.h"
#include "NumberText.h"
#include "RowBlocks.h"
#include "RunTasks.h"

#include <algorithm>
#include <limits>
#include <thread>

namespace kiv {
namespace {

constexpr int XField = 3, YField = 4, ZField = 5, IField = 6, JField = 7, KField = 8;
constexpr int Var1Field = PartPoints::DiameterField, Var2Field = PartPoints::LengthField;
constexpr float NoSize = std::numeric_limits<float>::quiet_NaN();

// The elements whose VAR1 is their diameter, and those whose VAR2 is their length; elsewhere the
// two mean other things (an ellipse's axes, a cone's angle) or nothing.
struct SizeFields {
    bool diameter = false, length = false;
};
const std::array<SizeFields, ElementNames.size()> SizeFieldsOfGroup = [] {
    std::array<SizeFields, ElementNames.size()> fields{};
    for (size_t type = 0; type < fields.size(); ++type) {
        const std::string_view name = ElementNames[type];
        fields[type] = {name == "CIR" || name == "CYL" || name == "SPH", name == "CYL"};
    }
    return fields;
}();

// A size is a positive finite number that a float holds; anything else gives none.
float SizeOf(bool given, std::string_view text) {
    if (!given) return NoSize;
    const auto value = NumberText(text);
    return value && *value > 0 && *value <= std::numeric_limits<float>::max() ? float(*value) : NoSize;
}

// Whether the rows of a record type are features. Outside text blocks TYPE holds the keyword of
// the row's record type, with or without "-C", so the keyword tells what the text would.
const std::array<bool, ElementNames.size()> FeatureRecordTypes = [] {
    std::array<bool, ElementNames.size()> feature{};
    for (size_t type = 0; type < feature.size(); ++type)
        feature[type] = IsFeatureType(ElementNames[type]);
    return feature;
}();

bool IsFeatureRow(const RowView& row) {
    const int32_t type = row.RecordType();
    return row.RowNo() >= HeaderRowLimit && type != TextRecordType && type >= 0 &&
           type < int32_t(FeatureRecordTypes.size()) && FeatureRecordTypes[size_t(type)];
}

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
    x_.reserve(count), y_.reserve(count), z_.reserve(count), dir_.reserve(count * 3),
        size_.reserve(count * 2);
    row_.reserve(count), group_.reserve(count);
}

size_t PartPoints::FirstPointAtOrAfter(size_t row, size_t count) const {
    return size_t(std::lower_bound(row_.begin(), row_.begin() + ptrdiff_t(count), row, [](uint32_t r, size_t v) { return r < v; }) -
                  row_.begin());
}

void PartPoints::AddShownRows(const MeasurementTable& table, size_t firstShown, size_t count, unsigned threads) {
    const size_t base = Size();
    if (!threads) threads = MachineTaskThreads();
    // Blocks small enough that a step of a few ten thousand rows keeps every thread busy.
    RowBlocks blocks(firstShown, count, std::clamp<size_t>(count / (4 * threads), 1 << 12, 1 << 16));
    const auto resize = [&](size_t size) {
        ResizeTogether(ColumnSize{x_, size}, ColumnSize{y_, size}, ColumnSize{z_, size},
                       ColumnSize{dir_, size * 3}, ColumnSize{size_, size * 2}, ColumnSize{row_, size},
                       ColumnSize{group_, size});
    };
    resize(base + count);
    std::atomic<size_t> skipped{0};
    try {
        blocks.Run(threads, 1, [&](size_t begin, size_t end, size_t slot) {
            size_t at = base + slot, missing = 0;
            std::array<std::string_view, MeasurementTable::LastTextField + 1> texts;
            for (size_t shown = begin; shown < end; ++shown) {
                const RowView row = table.Record(shown);
                // The first nine lines and a text block's lines hold no features, whatever they begin with.
                if (!IsFeatureRow(row)) continue;
                // PlotNumber's rule, the row's values split once.
                row.Texts(texts, Var2Field);
                const auto x = NumberText(texts[XField]);
                const auto y = x ? NumberText(texts[YField]) : std::nullopt;
                const auto z = y ? NumberText(texts[ZField]) : std::nullopt;
                if (!z) {
                    ++missing;
                    continue;
                }
                const auto i = NumberText(texts[IField]), j = NumberText(texts[JField]), k = NumberText(texts[KField]);
                const bool direction = i && j && k;
                x_[at] = *x, y_[at] = *y, z_[at] = *z;
                dir_[at * 3] = direction ? float(*i) : 0.f;
                dir_[at * 3 + 1] = direction ? float(*j) : 0.f;
                dir_[at * 3 + 2] = direction ? float(*k) : 0.f;
                const int group = TypeGroupOf(row);
                const SizeFields sized = group >= 0 && size_t(group) < SizeFieldsOfGroup.size()
                                             ? SizeFieldsOfGroup[size_t(group)]
                                             : SizeFields{};
                size_[at * 2] = SizeOf(sized.diameter, texts[Var1Field]);
                size_[at * 2 + 1] = SizeOf(sized.length, texts[Var2Field]);
                row_[at] = uint32_t(row.RowNo() - 1);
                group_[at] = uint8_t(group);
                ++at;
            }
            skipped += missing;
            return at - base - slot;
        });
    } catch (...) {
        resize(base);
        throw;
    }
    blocks.Close(x_, base), blocks.Close(y_, base), blocks.Close(z_, base), blocks.Close(dir_, base, 3),
        blocks.Close(size_, base, 2);
    blocks.Close(row_, base), blocks.Close(group_, base);
    for (size_t point = base; point < Size(); ++point)
        ++groupCounts_[group_[point]];
    skipped_ += skipped;
}

} // namespace kiv
