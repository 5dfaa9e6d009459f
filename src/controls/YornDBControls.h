#pragma once

#include "DataSet.h"
#include "QueryDataSet.h"
#include "RowSelection.h"
#include "SelectionText.h"

#include <QColor>
#include <QFlags>
#include <QPointer>
#include <QTableView>
#include <functional>
#include <optional>
#include <stdexcept>
#include <vector>

class ClipboardCopy;
class QMenu;
class QPainter;
class TyornDBGrid;

enum TDBGridOption : quint32 {
    dgTitles = 1 << 0,
    dgIndicator = 1 << 1,
    dgColumnResize = 1 << 2,
    dgColLines = 1 << 3,
    dgRowLines = 1 << 4,
    dgTabs = 1 << 5,
    dgRowSelect = 1 << 6,
    dgAlwaysShowSelection = 1 << 7,
    dgConfirmDelete = 1 << 8,
    dgCancelOnExit = 1 << 9,
    dgMultiSelect = 1 << 10,
    dgTitleClick = 1 << 11,
    dgTitleHotTrack = 1 << 12,
};
Q_DECLARE_FLAGS(TDBGridOptions, TDBGridOption)
Q_DECLARE_OPERATORS_FOR_FLAGS(TDBGridOptions)

enum TGridDrawStateFlag : quint8 { gdSelected = 1, gdFocused = 2, gdFixed = 4 };
Q_DECLARE_FLAGS(TGridDrawState, TGridDrawStateFlag)
Q_DECLARE_OPERATORS_FOR_FLAGS(TGridDrawState)

// Raised for a column index the grid does not have.
class InvalidGridOperation : public std::out_of_range {
  public:
    InvalidGridOperation();
};

// A data column of the grid, as handlers see it. Cheap to copy; valid while the grid lives.
class TColumn {
  public:
    TColumn(const TyornDBGrid& grid, int index) : grid_(&grid), index_(index) {}
    int Index() const { return index_; }
    // Width in pixels, without the grid line.
    int Width() const;
    QString FieldName() const;
    // The value of the column's field in the data set's current record, as text.
    QString Text() const;

  private:
    const TyornDBGrid* grid_;
    int index_;
};

// The data grid: a table view over a data source's data set that paints its grid lines first and
// then every data cell row by row, left to right, unclipped, through OnDrawColumnCell; sorts a
// query data set by title clicks through named indexes; reports every change of its top-left cell.
class TyornDBGrid : public QTableView {
    Q_OBJECT
  public:
    using TNotifyEvent = std::function<void(QObject* sender)>;
    // rect is the cell in viewport coordinates: Left = rect.x(), Top = rect.y(), and the
    // exclusive Right = rect.x() + rect.width(), Bottom = rect.y() + rect.height() (QRect's own
    // right() and bottom() are one less). The painter is the grid's, on its viewport.
    using TDrawColumnCellEvent =
        std::function<void(TyornDBGrid& sender, QPainter& canvas, const QRect& rect, int dataCol,
                           const TColumn& column, TGridDrawState state)>;
    using TDBGridClickEvent = std::function<void(const TColumn& column)>;

    static constexpr TFDSortOptions DefaultSortOptions = TFDSortOptions(soNullFirst) | soDescNullLast;
    static constexpr int DefaultColWidth = 64;
    // The data column whose cells stand for their whole row when selecting (the line numbers).
    static constexpr int RowPickColumn = 0;

    explicit TyornDBGrid(QWidget* parent = nullptr);

    ::DataSource* DataSource() const { return dataSource_; }
    void SetDataSource(::DataSource* source);
    ::DataSet* DataSet() const;

    TDBGridOptions Options() const { return options_; }
    void SetOptions(TDBGridOptions options);
    bool DefaultDrawing() const { return defaultDrawing_; }
    void SetDefaultDrawing(bool on);
    // Height of a row without its grid line.
    int DefaultRowHeight() const;
    void SetDefaultRowHeight(int height);
    bool ThumbTracking() const { return thumbTracking_; }
    void SetThumbTracking(bool on);
    // Colour of the title cells' glyph box; the palette's button colour until one is set.
    QColor FixedColor() const { return fixedColor_.value_or(palette().color(QPalette::Button)); }
    void SetFixedColor(const QColor& color);
    // The title row's font, kept through every move of the grid to another parent (a style sheet
    // puts back the font a widget had when first polished).
    QFont TitleFont() const;
    void SetTitleFont(const QFont& font);

    void SetOnTopLeftChanged(TNotifyEvent handler) { onTopLeftChanged_ = std::move(handler); }
    void SetOnDrawColumnCell(TDrawColumnCellEvent handler) { onDrawColumnCell_ = std::move(handler); }
    void SetOnTitleClick(TDBGridClickEvent handler) { onTitleClick_ = std::move(handler); }

    // The grid column of the leftmost visible scrollable column (it always starts at the viewport's
    // left edge: the grid scrolls by whole columns); counts the indicator column.
    int LeftCol() const;
    void SetLeftCol(int col);
    int TopRow() const;
    int ClientWidth() const;
    int ColumnCount() const;
    TColumn Column(int dataCol) const { return TColumn(*this, dataCol); }
    // Width of a grid column without its grid line; the default width beyond the column count.
    int ColWidths(int col) const;
    // Throws InvalidGridOperation at or beyond the column count.
    void SetColWidths(int col, int width);

    QString SortFieldNames() const { return sortFieldNames_; }
    void SetSortFieldNames(const QString& names);
    TFDSortOptions SortOptions() const { return sortOptions_; }
    void SetSortOptions(TFDSortOptions options);
    void ToggleSortingOrder();
    // The glyph the title of a data column shows: "˄", "˅" or empty.
    QString SortGlyph(int dataCol) const;

    // Where the glyph goes in a title cell, given the width of "˅" in the title font.
    struct GlyphPlace {
        QRect box;
        QPoint text;
    };
    static GlyphPlace SortGlyphPlace(const QRect& cell, int glyphWidth);

    // The grid's own drawing of a data cell, on the painter of the paint in progress.
    void DefaultDrawColumnCell(const QRect& rect, int dataCol, const TColumn& column, TGridDrawState state);

    void setModel(QAbstractItemModel* model) override;

    // Frozen columns (GridColumns.cpp): the first `count` data columns stay at the left, painted
    // by the grid itself over a separator line, while the scroll bar and the keys move the others.
    // Clicks, selections, copy and find see one grid. At least one column is left to scroll.
    int FrozenColumns() const { return frozen_; }
    void SetFrozenColumns(int count);
    // Pixels the frozen part takes from the viewport's left edge, its separator included.
    int FrozenWidth() const;
    // Where a data column's cells begin in the viewport (a frozen column's never move); a column
    // scrolled under the frozen part lies left of the viewport.
    int ColumnLeft(int dataCol) const;
    // The data column under a point of the viewport or the titles, frozen columns first; -1 none.
    int DataColumnAt(int x) const;
    QModelIndex indexAt(const QPoint& point) const override;
    QRect visualRect(const QModelIndex& index) const override;
    void scrollTo(const QModelIndex& index, ScrollHint hint = EnsureVisible) override;

    // Makes a cell current without touching the selection: the cursor a load or a filter leaves,
    // and the cursor following the thumb.
    void MoveCursorTo(const QModelIndex& index);
    // Whole rows selected by another view, as shown positions, painted and copied as selected
    // beside the selection model's cells: that model looks at each of its ranges for every painted
    // cell, and a rectangle over millions of scattered features selects millions of ranges.
    void SetRowsSelectedElsewhere(kiv::RowSelection rows);
    // Rows another view selected: few as the selection model's cells, many as rows painted beside
    // them (SetRowsSelectedElsewhere). A right-click keeps such a selection wherever it lands, so
    // the context menu acts on it.
    void SelectRowsFromElsewhere(const QItemSelection& cells, kiv::RowSelection rows);
    // A move the program makes for the user (a followed end, a reload, go to, a pick in a pane, a
    // find hit): the cell becomes current and the only one selected, as after a key press, and
    // comes into view. Middle brings its row into the middle third unless it is there already and
    // marks the row until the user moves (a pick or a find hit stands out without the focus too);
    // Bottom scrolls to the last row; Stay leaves the view where it is (a reload, whose place
    // keeping has put the view back already).
    enum class Placement { Stay, Middle, Bottom };
    void GoToCell(const QModelIndex& index, Placement placement);
    // The row the last Middle move marked; -1 for none.
    int MarkedRow() const { return markedRow_; }
    // Whether anything beyond the current cell is selected (several cells, whole rows, another
    // view's rows).
    bool SelectsMoreThanCursor() const;
    const kiv::RowSelection& RowsSelectedElsewhere() const { return rowsSelectedElsewhere_; }
    // The selected cells as blocks of data rows and columns; the current cell when nothing is
    // selected, and nothing without a current cell.
    std::vector<kiv::CellBlock> SelectedBlocks() const;
    // Puts the selected cells on the clipboard as tab-separated lines, the column titles first if
    // asked (Ctrl+C, Ctrl+Shift+C and the context menu).
    void CopySelection(bool withTitles);
    // The grid's context menu: Copy, Copy with titles, Select all.
    QMenu* ContextMenu() const { return contextMenu_; }
    // What puts a copy on the clipboard: big copies ask first and run aside (ClipboardCopy).
    ClipboardCopy& Copier() const { return *copier_; }
    // Counts the repaints begun: every cell of one repaint sees the same number, so a cell handler
    // can build what is the same for the whole repaint once.
    unsigned RepaintsBegun() const { return repaintsBegun_; }

  protected:
    virtual void TitleClick(const TColumn& column);
    virtual void TopLeftChanged();
    virtual void SortByQueryIndex(const QString& names);
    virtual void SortClientDataSet(const QString& names);

    void paintEvent(QPaintEvent* event) override;
    void scrollContentsBy(int dx, int dy) override;
    void updateGeometries() override;
    bool event(QEvent* event) override;
    void keyPressEvent(QKeyEvent* event) override;
    void mousePressEvent(QMouseEvent* event) override;
    void contextMenuEvent(QContextMenuEvent* event) override;
    void currentChanged(const QModelIndex& current, const QModelIndex& previous) override;
    QItemSelectionModel::SelectionFlags selectionCommand(const QModelIndex& index,
                                                         const QEvent* event = nullptr) const override;
    void selectionChanged(const QItemSelection& selected, const QItemSelection& deselected) override;
    QRegion visualRegionForSelection(const QItemSelection& selection) const override;
    QModelIndex moveCursor(CursorAction cursorAction, Qt::KeyboardModifiers modifiers) override;

  private:
    friend class TitleHeader;
    void BindDataSet();
    void CheckTopLeft();
    void AlignToTopLeft();
    void PaintCells(const QPaintEvent& event);
    // One part of the grid: the frozen columns, or the scrolled ones right of them.
    struct ColumnSpan {
        int firstVisual = 0, lastVisual = -1;
        QRect clip; // empty: no clip
    };
    std::vector<ColumnSpan> PaintedParts() const;
    void PaintSeparator(QPainter& painter, int height) const;
    // The horizontal scroll bar counts shown columns: its value for a visual index and back.
    int ScrollValueOf(int visual) const;
    int VisualOfScrollValue(int value) const;
    void FitScrollRangeToFrozen();
    void PaintSortGlyph(QPainter& painter, const QRect& cell, int dataCol) const;
    QueryDataSet* ActiveQuery() const;
    int ColLineWidth() const { return options_.testFlag(dgColLines) ? 1 : 0; }
    int RowLineWidth() const { return options_.testFlag(dgRowLines) ? 1 : 0; }
    int IndicatorOffset() const { return options_.testFlag(dgIndicator) ? 1 : 0; }
    TGridDrawState CellState(int row, int col) const;
    bool HasKeyboardFocus() const;
    void PaintSelection(QPainter& painter, int firstRow, int lastRow, const ColumnSpan& part) const;
    void PaintCurrentCell(QPainter& painter, int firstRow, int lastRow) const;
    void PaintMarkedRow(QPainter& painter, int firstRow, int lastRow) const;
    void FollowThumb();
    void CreateContextMenu();

    TFDSortOptions sortOptions_ = DefaultSortOptions;
    QString sortFieldNames_;
    TNotifyEvent onTopLeftChanged_;
    bool thumbTracking_ = false;

    TDrawColumnCellEvent onDrawColumnCell_;
    TDBGridClickEvent onTitleClick_;
    QPointer<::DataSource> dataSource_;
    TDBGridOptions options_;
    bool defaultDrawing_ = true;
    bool suspended_ = false;
    std::optional<QColor> fixedColor_;
    QPainter* canvas_ = nullptr;
    QPoint topLeft_{-1, -1};
    static constexpr int SelectionWashAlpha = 110; // of 255: the cell's colours and text show through
    QMenu* contextMenu_ = nullptr;
    bool pickingRows_ = false;         // the mouse went down on a ROWNO cell
    bool thumbReleasePending_ = false; // the view moves to the released thumb next
    unsigned repaintsBegun_ = 0;
    kiv::RowSelection rowsSelectedElsewhere_;
    bool selectionFromElsewhere_ = false; // the selection is another view's, not the user's in the grid
    bool placing_ = false;                // GoToCell is moving the cursor
    int markedRow_ = -1;
    int frozen_ = 0;
    ClipboardCopy* copier_ = nullptr;
};
