#pragma once

#include "MeasurementTableModel.h"

#include <QLabel>

// The status bar's row counts: "N rows", with a filter "M of N rows"; empty while the table has no
// rows. A filter showing no row that differs only in case from a present type names it: "0 of
// 2,000 rows; TOL has 318". A condition says so: "12 of 1,000 rows; condition active". It follows the model's own change signals, so every way the table changes keeps it right.
class RowCountPanel : public QLabel {
    Q_OBJECT
  public:
    explicit RowCountPanel(const MeasurementTableModel& model, QWidget* parent = nullptr);

    // Counts with English thousands separators: "1,000,000 rows", "0 of 12 rows", "1 row".
    static QString CountText(size_t shown, size_t total, bool filtered);

  private:
    void Refresh();

    const MeasurementTableModel& model_;
};
