#pragma once

#include "MeasurementTableModel.h"

#include <QToolButton>
#include <functional>

class QMenu;

// The filter box's drop-down: the element types present in the shown report with their row
// counts ("CIR  1,234", "CIR-C  56", "CIR*  1,290"), from the counts the load made. Choosing one
// hands its filter text on; typing into the box is not touched. Below them, "Several types" lists
// the same texts with ticks: "Show ticked types" hands the ticked ones on together.
class FilterTypeList : public QToolButton {
    Q_OBJECT
  public:
    using Choose = std::function<void(const QString& filter)>;
    using ChooseSeveral = std::function<void(const QStringList& filters)>;
    FilterTypeList(const MeasurementTableModel& model, Choose choose, QWidget* parent,
                   ChooseSeveral chooseSeveral = {});

    // Opens the list below the button (Alt+Down or F4 in the filter box).
    void Open();
    QMenu* List() const { return list_; }

  private:
    void Fill();

    const MeasurementTableModel& model_;
    Choose choose_;
    ChooseSeveral chooseSeveral_;
    QMenu* list_;
};
