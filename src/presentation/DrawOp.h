#pragma once

#include "Color.h"

#include <array>
#include <cassert>
#include <cstddef>
#include <string_view>

namespace kiv {

// A rectangle in the grid's client coordinates; Right and Bottom are exclusive.
struct CellRect {
    int Left = 0;
    int Top = 0;
    int Right = 0;
    int Bottom = 0;
    friend bool operator==(const CellRect&, const CellRect&) = default;
};

enum class DrawOpKind : uint8_t {
    Fill,   // fill rect with color
    Text,   // write text with its top-left corner at (x, y) in color, unclipped, on background
    Default // hand the cell to the grid's own drawing
};

// One step of painting a cell. Colours are RGB, already resolved through the style.
struct DrawOp {
    DrawOpKind kind = DrawOpKind::Default;
    Color color = 0;
    CellRect rect; // Fill
    int x = 0;     // Text
    int y = 0;     // Text
    // Text: the brush colour at the time of writing, which an opaque text background shows.
    Color background = 0;
    // Text: Windows-1252 bytes. Points into the table's row, or into the list for a line number:
    // valid while the table is unchanged and the list is neither cleared nor destroyed.
    std::string_view text;
};

// The ordered operations of one cell, in a fixed-capacity buffer the caller owns and reuses, so
// that painting a cell allocates nothing.
class DrawOpList {
  public:
    // A header-row cell: the band, then a box and its text for every data column from 1 to 27.
    static constexpr size_t Capacity = 1 + 2 * 27;

    DrawOpList() = default;
    // The line-number text lives in the list: a copy would point into the original.
    DrawOpList(const DrawOpList&) = delete;
    DrawOpList& operator=(const DrawOpList&) = delete;

    void clear() { size_ = 0; }
    size_t size() const { return size_; }
    bool empty() const { return size_ == 0; }
    const DrawOp& operator[](size_t i) const { return ops_[i]; }
    const DrawOp* begin() const { return ops_.data(); }
    const DrawOp* end() const { return ops_.data() + size_; }
    // For recolouring the operations once made (PaperPalette).
    DrawOp* begin() { return ops_.data(); }
    DrawOp* end() { return ops_.data() + size_; }

    void AddFill(const CellRect& rect, Color color) {
        DrawOp& op = push(DrawOpKind::Fill, color);
        op.rect = rect;
    }
    void AddText(int x, int y, Color color, Color background, std::string_view text) {
        DrawOp& op = push(DrawOpKind::Text, color);
        op.x = x;
        op.y = y;
        op.background = background;
        op.text = text;
    }
    void AddDefault() { push(DrawOpKind::Default, 0); }

    // Writes a line number in decimal into the list's own storage and returns it.
    std::string_view StoreNumber(int32_t value) {
        char* end = number_.data() + number_.size();
        char* p = end;
        uint32_t magnitude = value < 0 ? 0u - uint32_t(value) : uint32_t(value);
        do {
            *--p = char('0' + magnitude % 10);
            magnitude /= 10;
        } while (magnitude);
        if (value < 0) *--p = '-';
        return {p, size_t(end - p)};
    }

  private:
    DrawOp& push(DrawOpKind kind, Color color) {
        assert(size_ < Capacity);
        DrawOp& op = ops_[size_++];
        op = DrawOp{};
        op.kind = kind;
        op.color = color;
        return op;
    }

    std::array<DrawOp, Capacity> ops_;
    size_t size_ = 0;
    std::array<char, 12> number_{};
};

} // namespace kiv
