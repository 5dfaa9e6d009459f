#pragma once

// --where and --sort, as the verbs that show rows read them.
#include "Condition.h"
#include "MeasurementTable.h"
#include "RowOrder.h"

#include <optional>
#include <string>
#include <vector>

namespace kiv::cli {

// What --where and --sort ask for, read before the file is loaded, so that a bad one refuses at
// once.
class ShownRowsRequest {
  public:
    // Reads them (either may be absent); a refusal is written to stderr in German and its exit code
    // returned.
    std::optional<int> Read(const std::optional<std::string>& where, const std::optional<std::string>& sort);
    // Narrows the loaded table's shown rows to those the condition holds for.
    void Apply(MeasurementTable& table) const;
    bool Sorted() const { return sort_.has_value(); }
    // The shown rows in the order asked for (line order without --sort), as table rows.
    std::vector<uint32_t> Order(const MeasurementTable& table) const;

  private:
    struct Sort {
        int column;
        SortDirection direction;
    };
    std::optional<Condition> condition_;
    std::optional<Sort> sort_;
};

} // namespace kiv::cli
