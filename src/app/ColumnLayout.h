#pragma once

#include <QFont>
#include <QObject>
#include <functional>
#include <vector>
#include <array>
#include <bitset>

class MeasurementTableModel;
class QMenu;
class SettingsReader;
class SettingsStore;
class TyornDBGrid;

// The grid's columns as the user arranges them: leading columns frozen, columns hidden, widths
// dragged by hand or fitted to the values, and the zoom of the grid's text and rows together. The
// title row's context menu changes them; they are kept in the settings store's section "Grid"
// ("FrozenColumns", "HiddenColumns": field names between blanks, "HideEmptyColumns": 0 or 1,
// "Zoom": percent, "Width.FIELD").
// A column is hidden when the user hid it or, while empty columns are hidden, when no shown row
// past the first nine lines holds a value in it (the table's counts, kept by the load and the
// filter). The two are kept apart: "Show all columns" brings back what the user hid, and the
// empty ones follow every load and filter.
class ColumnLayout : public QObject {
    Q_OBJECT
  public:
    static constexpr int Columns = 28;
    static constexpr int MinZoom = 50, MaxZoom = 300, ZoomStep = 10;

    // The grid's font and row height when it is first zoomed are those of 100 %; the columns'
    // design widths (GridFacts::DefaultColumnWidths) too.
    ColumnLayout(TyornDBGrid& grid, const MeasurementTableModel& model, QWidget& window);

    void FreezeThrough(int column); // freezes the columns 0..column
    void Unfreeze();
    void HideColumn(int column);
    void ShowAllColumns(); // those the user hid
    bool HidesEmptyColumns() const { return hideEmpty_; }
    void SetHideEmptyColumns(bool on);
    int Zoom() const { return zoom_; }
    void SetZoom(int percent);
    // The pixels a row takes at the largest zoom, its line included: the rows a report may have
    // are those the grid reaches then.
    int LargestRowPitch() const;
    // A column's width at 100 %, as dragged or fitted; the design width until then.
    int BaseWidth(int column) const { return baseWidths_[size_t(column)]; }
    void SetBaseWidth(int column, int width);
    // Fits a column to its shown values: every row when there are few, else an even sample.
    void FitColumn(int column);

    // The title menu for a column, built for the click, with what other capabilities add to it.
    QMenu* TitleMenu(int column);
    using TitleMenuPart = std::function<void(QMenu& menu, int column)>;
    void AddToTitleMenu(TitleMenuPart part) { menuParts_.push_back(std::move(part)); }

    // Every value bounded: widths 1..4000, the zoom to its range, the frozen columns to the grid's.
    void Load(SettingsReader& store);
    void Save(SettingsStore& store) const;

  signals:
    void zoomed(int percent);

  private:
    std::vector<TitleMenuPart> menuParts_;
    int RowHeightAt(int percent) const;
    void ApplyWidths();
    // Hides the user's and, while that is on, the empty columns, and shows the others; ROWNO is
    // never empty, and with no row to judge by no column is.
    void ApplyHidden();
    void UserResized(int column, int newSize);

    TyornDBGrid& grid_;
    const MeasurementTableModel& model_;
    QFont baseFont_;
    QFont baseTitleFont_;
    int baseRowHeight_ = 0;
    std::array<int, Columns> baseWidths_{};
    std::bitset<Columns> keptWidths_; // dragged or fitted: stored
    std::bitset<Columns> userHidden_;
    bool hideEmpty_ = false;
    int zoom_ = 100;
    bool applying_ = false;                // the layout itself resizes: not a drag
    const QObject* titleButton_ = nullptr; // knows whether the left button is down on the titles
};
