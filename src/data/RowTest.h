#pragma once

namespace kiv {

class RowView;

// A rule a row satisfies or not (a condition typed by the user). The table narrows its shown rows
// by one, and a followed table tests its new rows by the same one, without knowing how it decides.
// Holds is called from several threads at once.
class RowTest {
  public:
    virtual ~RowTest() = default;
    virtual bool Holds(const RowView& row) const = 0;
};

} // namespace kiv
