#pragma once

#include "MeasurementTable.h"
#include "PlotPoints.h"

#include <algorithm>
#include <array>
#include <cstdint>
#include <vector>

namespace kiv {

// How a feature is drawn in the part view, by its element family; it has a centre and a direction
// (i, j, k) and nothing else the view may rely on.
enum class PartGlyph : uint8_t {
    Dot,      // a dot: elements with no shape of their own
    Point,    // a dot with a short tick along its probing direction
    Ring,     // circle-like: a ring in the plane normal to the direction
    Plane,    // a small square patch with its normal
    Cylinder, // an axis segment with a ring at both ends
    Cone,     // an axis segment, a ring at its base and a small one at its tip
    Sphere,   // a circle facing the viewer
    Line      // a segment along the direction
};
PartGlyph PartGlyphOf(int typeGroup);

struct Vec3 {
    double x = 0, y = 0, z = 0;
    friend Vec3 operator+(Vec3 a, Vec3 b) { return {a.x + b.x, a.y + b.y, a.z + b.z}; }
    friend Vec3 operator-(Vec3 a, Vec3 b) { return {a.x - b.x, a.y - b.y, a.z - b.z}; }
    friend Vec3 operator*(double s, Vec3 a) { return {s * a.x, s * a.y, s * a.z}; }
    friend double Dot(Vec3 a, Vec3 b) { return a.x * b.x + a.y * b.y + a.z * b.z; }
    friend Vec3 Cross(Vec3 a, Vec3 b) { return {a.y * b.z - a.z * b.y, a.z * b.x - a.x * b.z, a.x * b.y - a.y * b.x}; }
    friend bool operator==(const Vec3&, const Vec3&) = default;
};

// The features among a table's shown rows (feature keywords, not the first nine lines or text
// rows) whose X, Y and Z are numbers by the grid's number test, in table-row order, with their
// direction (zero when i, j or k is no number). Appending keeps what was there in place when the
// room was reserved, so a frame being drawn on another thread may read the points it was given.
class PartPoints {
  public:
    // The table fields a size is read from: VAR1 and VAR2.
    static constexpr int DiameterField = 10, LengthField = 11;

    void Clear();
    void Reserve(size_t count);
    // Adds the shown rows [firstShown, firstShown + count), which must follow every row added so
    // far, on up to `threads` threads (0: the machine's cores, at most 8).
    void AddShownRows(const MeasurementTable& table, size_t firstShown, size_t count, unsigned threads = 0);
    void AddAllShownRows(const MeasurementTable& table, unsigned threads = 0) {
        AddShownRows(table, 0, table.RecordCount(), threads);
    }

    size_t Size() const { return row_.size(); }
    // The points that fit without moving any column; a reservation cut short by memory leaves
    // some columns larger than others, and only the smallest counts.
    size_t Capacity() const {
        return std::min({x_.capacity(), y_.capacity(), z_.capacity(), dir_.capacity() / 3,
                         size_.capacity() / 2, row_.capacity(), group_.capacity()});
    }
    Vec3 Centre(size_t point) const { return {x_[point], y_[point], z_[point]}; }
    Vec3 Direction(size_t point) const { return {dir_[point * 3], dir_[point * 3 + 1], dir_[point * 3 + 2]}; }
    size_t TableRow(size_t point) const { return row_[point]; }
    int Group(size_t point) const { return group_[point]; }
    // The feature's size in model units where its element gives one as a positive number: the
    // diameter (VAR1) of circles, cylinders and spheres, the length (VAR2) of cylinders; NaN
    // where none is given.
    float Diameter(size_t point) const { return size_[point * 2]; }
    float Length(size_t point) const { return size_[point * 2 + 1]; }
    // The first of the first `count` points whose table row is at least `row`.
    size_t FirstPointAtOrAfter(size_t row, size_t count) const;

    // Feature rows left out because X, Y or Z is no number.
    size_t Skipped() const { return skipped_; }
    const std::array<size_t, TypeGroupCount>& GroupCounts() const { return groupCounts_; }

  private:
    LargeBuffer<double> x_, y_, z_;
    LargeBuffer<float> dir_; // i, j, k of each point
    LargeBuffer<float> size_; // diameter and length of each point
    LargeBuffer<uint32_t> row_;
    LargeBuffer<uint8_t> group_;
    size_t skipped_ = 0;
    std::array<size_t, TypeGroupCount> groupCounts_{};
};

} // namespace kiv
