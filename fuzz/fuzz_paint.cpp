// The paint rule over a fuzzed file, with fuzzed grid facts; and the number test on every value.
#include "CellPainter.h"
#include "LoadError.h"
#include "MeasurementTable.h"
#include "NumberText.h"
#include "VisualStyleTable.h"

#include <cstdint>
#include <cstdlib>
#include <cstring>

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
    // The first bytes choose the grid facts, the rest is the file.
    uint8_t facts[8] = {};
    const size_t factBytes = size < sizeof facts ? size : sizeof facts;
    std::memcpy(facts, data, factBytes);
    kiv::MeasurementTable table;
    try {
        table.LoadFromBytes(kiv::ByteBuffer(
            std::string_view(reinterpret_cast<const char*>(data) + factBytes, size - factBytes)));
    } catch (const kiv::LoadError&) {
        return 0;
    }
    const kiv::FixedWidthMeasurer measurer(1 + facts[0] % 9);
    kiv::PaintContext context;
    context.grid.indicator = facts[1] & 1;
    context.grid.leftCol = facts[2] % 30;
    context.grid.clientWidth = facts[3] * 8;
    for (size_t i = 0; i < context.grid.columnWidths.size(); ++i)
        context.grid.columnWidths[i] = (facts[4] + int(i) * facts[5]) % 300;
    context.style = kiv::YornSlateGray().PaintColors();
    context.measurer = &measurer;

    kiv::DrawOpList ops;
    const size_t rows = table.RecordCount() < 12 ? table.RecordCount() : 12;
    for (size_t r = 0; r < rows; ++r) {
        const kiv::RowView row = table.Record(r);
        for (int column = 0; column < kiv::DataColumnCount; ++column) {
            (void)kiv::IsNumberText(row.Text(column));
            kiv::CellInput cell{row, {column * 80, int(r) * 20, column * 80 + 80, int(r) * 20 + 20}, column};
            // A header-row cell with no band and only empty values rightly paints nothing.
            kiv::PaintCell(context, cell, ops);
        }
    }
    return 0;
}
