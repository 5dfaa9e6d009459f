/*
 * Reads the table's shown rows into plot points in steps and makes pictures of them, either on the
 * window's thread or on another, through PaneWork. ReloadRows starts a reading; each ReadStep
 * appends points, widens the per-type extents and may refit and ask for a picture. MakePicture
 * copies the pane's state into a Job, Make turns it into a Result, and Show swaps that in and
 * keeps the old Plot as a spare for later. generation_ ties points, spares and pictures to one
 * reading, so a picture of an older reading is never extended with newer points. PlotCanvas turns
 * the mouse into view moves, rectangles, legend toggles and picks.
 */
#include "PlotPane.h"

#include "AnsiText.h"
#include "HandlerEdge.h"
#include "PaneCanvas.h"
#include "PlotOpPainter.h"
#include "PlotPictureFile.h"

#include <QApplication>
#include <QCheckBox>
#include <QComboBox>
#include <QHBoxLayout>
#include <QLabel>
#include <QMenu>
#include <QMouseEvent>
#include <QPainter>
#include <QRubberBand>
#include <QTimer>
#include <QToolButton>
#include <QVBoxLayout>
#include <cmath>

namespace kiv {

// What one picture is made from, copied when it is asked for, so the thread that makes it shares
// nothing with the window but the points read so far, of which it reads only the first `count`.
struct PlotPane::Job {
    std::shared_ptr<const PlotPoints> points;
    // Snapshotted when the picture is asked for, so points appended by later read steps stay out
    // of this picture.
    size_t count = 0;
    size_t skipped = 0;
    // The reading these points belong to; Make clears a spare of another reading, and Show records
    // it as shownGeneration_.
    uint64_t generation = 0;
    std::shared_ptr<const Plot> base; // drawn again when only the selection changed
    std::shared_ptr<Plot> spare;      // a picture no longer shown, brought up to date
    // The reading whose points the spare already holds, compared with generation to decide whether
    // it may be extended.
    uint64_t spareGeneration = 0;
    int width = 1, height = 1;
    AxisRange x, y;
    // Copied, so a legend toggle while the picture is made changes only the next one.
    PlotBins::HiddenGroups hidden{};
    bool lines = false;
    // ShowSelection replaces the pointed-to selection and never changes it, so a job on another
    // thread keeps reading the one it was given.
    std::shared_ptr<const RowSelection> selection;
};

struct PlotPane::Result {
    std::shared_ptr<const Plot> plot;
    // The generation of the job, which Show stores as the shown picture's generation.
    uint64_t generation = 0;
    std::vector<PlotOp> ops;
};

// The drawing surface: paints the last finished picture and turns the mouse into picks,
// rectangles, zooms and pans.
class PlotCanvas : public PaneCanvas {
  public:
    explicit PlotCanvas(PlotPane& pane) : PaneCanvas(&pane), pane_(pane) {}

  protected:
    void FitAll() override { pane_.FitAll(); }
    // Each wheel notch scales by 0.8 to the power of notches: one notch gives 0.8, two give 0.64,
    // minus one gives 1.25.
    void ZoomAt(QPointF at, double notches) override {
        pane_.MoveView([&](PlotAxes& axes) { axes.ZoomAt(at.x(), at.y(), std::pow(0.8, notches)); });
    }
    void PointerLeft() override { pane_.hover_->clear(); }
    QMenu* ContextMenu() override { return pane_.MakeContextMenu(); }

    void paintEvent(QPaintEvent*) override {
        HandlerEdge::Run([&] {
            QPainter painter(this);
            // Without ops the surface is filled white; the current row's ops are painted after the
            // picture so they lie over it.
            if (pane_.ops_.empty()) painter.fillRect(rect(), Qt::white);
            painter.setFont(font());
            PaintPlotOps(painter, pane_.ops_);
            PaintPlotOps(painter, pane_.currentOps_);
        });
    }
    void resizeEvent(QResizeEvent*) override {
        // The canvas size goes into the next Job, so a resize asks for a new picture.
        HandlerEdge::Run([&] { pane_.ViewChanged(); });
    }
    void mousePressEvent(QMouseEvent* event) override {
        HandlerEdge::Run([&] {
            press_ = event->position().toPoint();
            last_ = press_;
            // A middle press, or a left press with Shift, pans; press_ is kept for the drag
            // threshold below.
            panning_ = event->button() == Qt::MiddleButton ||
                       (event->button() == Qt::LeftButton && event->modifiers().testFlag(Qt::ShiftModifier));
            if (panning_) setCursor(Qt::ClosedHandCursor);
        });
    }
    void mouseMoveEvent(QMouseEvent* event) override {
        HandlerEdge::Run([&] {
            const QPoint at = event->position().toPoint();
            if (panning_) {
                const QPoint delta = at - last_;
                last_ = at;
                pane_.MoveView([&](PlotAxes& axes) { axes.Pan(delta.x(), delta.y()); });
            } else if (event->buttons().testFlag(Qt::LeftButton) && (at - press_).manhattanLength() >= Drag) {
                if (!band_) band_ = new QRubberBand(QRubberBand::Rectangle, this);
                band_->setGeometry(QRect(press_, at).normalized());
                band_->show();
            }
            // The hover line follows the pointer during pans and rectangle drags as well.
            pane_.Hover(at);
        });
    }
    void mouseReleaseEvent(QMouseEvent* event) override {
        HandlerEdge::Run([&] {
            const QPoint at = event->position().toPoint();
            if (panning_) {
                panning_ = false;
                unsetCursor();
                return;
            }
            // Other buttons are ignored, and with nothing shown there is nothing to select or
            // pick.
            if (event->button() != Qt::LeftButton || !pane_.shown_) return;
            // Held by value, so a rectangle worked out on another thread keeps this plot alive
            // even after Show replaces shown_.
            const std::shared_ptr<const Plot> plot = pane_.shown_;
            if (band_ && band_->isVisible()) {
                band_->hide();
                const QRect r = QRect(press_, at).normalized();
                // QRect's right and bottom are inclusive and CellRect's exclusive: a press at
                // (10,10) released at (20,15) gives Right 21 and Bottom 16.
                const CellRect rect{r.left(), r.top(), r.right() + 1, r.bottom() + 1};
                // The rows are worked out at once when the plot has at most SynchronousLimit
                // points, else on another thread.
                pane_.work_->SelectRows(plot->Points().Size() <= PlotPane::SynchronousLimit,
                                        [plot, rect] { return plot->RowsIn(rect); });
                return;
            }
            // Legend clicks toggle a type's visibility and never pick a row.
            if (const auto group = plot->LegendGroupAt(at.x(), at.y())) {
                pane_.ToggleGroup(*group);
                return;
            }
            // The half pixel moves the pick to the centre of the clicked pixel.
            if (const auto row = plot->PickRow(at.x() + 0.5, at.y() + 0.5)) emit pane_.rowPicked(*row);
        });
    }
    void mouseDoubleClickEvent(QMouseEvent* event) override {
        HandlerEdge::Run([&] {
            // A double click on the legend only toggles through the release handling; anywhere
            // else it also fits the view.
            if (event->button() == Qt::LeftButton &&
                !pane_.CurrentPlot().LegendGroupAt(event->position().x(), event->position().y()))
                pane_.FitAll();
        });
    }

  private:
    static constexpr int Drag = 4; // pixels a press moves before it is a rectangle

    PlotPane& pane_;
    QPoint press_, last_;
    bool panning_ = false;
    QRubberBand* band_ = nullptr;
};

PlotPane::PlotPane(const MeasurementTable& table, QWidget* parent)
    : QWidget(parent), table_(table), points_(std::make_shared<PlotPoints>(MeasurementTable::RowNoField, std::vector<int>{5})) {
    setObjectName(QStringLiteral("PlotPane"));
    auto* layout = new QVBoxLayout(this);
    layout->setContentsMargins(4, 4, 4, 4);
    layout->setSpacing(4);
    auto* bar = new QHBoxLayout;
    layout->addLayout(bar);

    bar->addWidget(new QLabel(QStringLiteral("X:"), this));
    xBox_ = new QComboBox(this);
    xBox_->setObjectName(QStringLiteral("PlotX"));
    // Only fields below RecordTypeField are offered; the item data is the field number that
    // SetColumns finds with findData.
    for (int field = 0; field < MeasurementTable::RecordTypeField; ++field) {
        const std::string_view title = PlotColumnTitle(field);
        xBox_->addItem(QString::fromLatin1(title.data(), qsizetype(title.size())), field);
    }
    bar->addWidget(xBox_);
    bar->addWidget(new QLabel(QStringLiteral("Y:"), this));
    yButton_ = new QToolButton(this);
    yButton_->setObjectName(QStringLiteral("PlotY"));
    yButton_->setPopupMode(QToolButton::InstantPopup);
    auto* yMenu = new QMenu(yButton_);
    for (int field = 0; field < MeasurementTable::RecordTypeField; ++field) {
        const std::string_view title = PlotColumnTitle(field);
        QAction* action = yMenu->addAction(QString::fromLatin1(title.data(), qsizetype(title.size())));
        action->setCheckable(true);
        action->setData(field);
        HandlerEdge::Connect(action, &QAction::toggled, this, [this, field](bool on) { ChooseY(field, on); });
    }
    yButton_->setMenu(yMenu);
    bar->addWidget(yButton_);
    linesBox_ = new QCheckBox(QStringLiteral("Lines"), this);
    linesBox_->setObjectName(QStringLiteral("PlotLines"));
    linesBox_->setToolTip(QStringLiteral("Join consecutive shown rows of each Y column"));
    bar->addWidget(linesBox_);
    note_ = new QLabel(this);
    note_->setObjectName(QStringLiteral("PlotNote"));
    bar->addWidget(note_, 1, Qt::AlignRight);

    canvas_ = new PlotCanvas(*this);
    canvas_->setObjectName(QStringLiteral("PlotCanvas"));
    layout->addWidget(canvas_, 1);
    hover_ = NewHoverLine(*this, QStringLiteral("PlotHover"));
    layout->addWidget(hover_);
    // PaneWork gets the read step, the picture maker and where finished rectangle selections go.
    work_ = new PaneWork(
        *this, [this](size_t rows) { return ReadStep(rows); }, [this] { return MakePicture(); },
        [this](const RowSelection& rows) { emit rowsSelected(rows); });

    // Called only once work_ exists, because SetColumns reloads the rows through it.
    SetColumns(MeasurementTable::RowNoField, {5}); // ROWNO against Z
    HandlerEdge::Connect(xBox_, &QComboBox::activated, this, [this](int index) {
        SetColumns(xBox_->itemData(index).toInt(), points_->YFields());
    });
    HandlerEdge::Connect(linesBox_, &QCheckBox::toggled, this, [this](bool on) { SetLines(on); });
}

PlotPane::~PlotPane() {
    // Deleted here, before the members and child widgets go, since its callbacks reach into this
    // pane.
    delete work_;
}

QWidget* PlotPane::Canvas() const {
    return canvas_;
}

const Plot& PlotPane::CurrentPlot() const {
    // A default plot stands in while nothing is shown, so callers need no null check.
    static const Plot none;
    return shown_ ? *shown_ : none;
}

void PlotPane::SetColumns(int xField, std::vector<int> yFields) {
    // Field 5 is used when no Y column is left, so the plot always has a series.
    if (yFields.empty()) yFields = {5};
    xBox_->setCurrentIndex(xBox_->findData(xField));
    QStringList titles;
    for (QAction* action : yButton_->menu()->actions()) {
        const bool on = std::find(yFields.begin(), yFields.end(), action->data().toInt()) != yFields.end();
        // Blocked so setting the check marks does not call ChooseY again.
        const QSignalBlocker quiet(action);
        action->setChecked(on);
        if (on) titles << action->text();
    }
    yButton_->setText(titles.join(QStringLiteral(", ")));
    // New points of the chosen columns, refitted; ReloadRows replaces them once more when visible.
    points_ = std::make_shared<PlotPoints>(xField, std::move(yFields));
    fitted_ = true;
    ReloadRows();
}

void PlotPane::ChooseY(int field, bool on) {
    std::vector<int> fields = points_->YFields();
    if (on)
        fields.push_back(field);
    else
        std::erase(fields, field);
    // Kept sorted, so the series order does not depend on the order of clicks: {5} with 3 turned
    // on becomes {3, 5}.
    std::sort(fields.begin(), fields.end());
    SetColumns(points_->XField(), fields);
}

void PlotPane::SetLines(bool lines) {
    {
        // Blocked so setting the box does not re-enter SetLines through its toggled signal.
        const QSignalBlocker quiet(linesBox_);
        linesBox_->setChecked(lines);
    }
    lines_ = lines;
    ViewChanged();
}

void PlotPane::NewReport() {
    // Only the hidden types and the fit are reset; the new rows arrive through ReloadRows.
    hidden_ = {};
    fitted_ = true;
}

void PlotPane::showEvent(QShowEvent* event) {
    QWidget::showEvent(event);
    HandlerEdge::Run([&] {
        // Rows changed while hidden are read now; otherwise work paused on hiding is resumed.
        if (stale_)
            ReloadRows();
        else
            work_->Resume();
    });
}

void PlotPane::ReloadRows() {
    stale_ = true;
    work_->StopReading();
    // While hidden only stale_ is left set, and the reading waits for showEvent.
    if (!isVisible()) return;
    stale_ = false;
    // A rectangle or a picture of the rows before is of no use now.
    work_->DropRectangle();
    work_->DropPicture();
    // Pictures and spares of the old reading no longer match this generation, so Make clears them
    // rather than extending them.
    ++generation_;
    // A picture still being made holds the old points.
    points_ = std::make_shared<PlotPoints>(points_->XField(), points_->YFields());
    // Room for one point per shown row and Y column.
    points_->Reserve(table_.RecordCount() * points_->YFields().size());
    readTo_ = 0;
    extents_ = {};
    // A fitted view keeps refitting on every step until the reading ends.
    fitWhileReading_ = fitted_;
    sincePicture_.start();
    // Progress pictures start again at the shortest interval.
    progressInterval_ = ProgressPictureMilliseconds;
    work_->Read();
}

// The points are read in shown-row order up to the table's shown count, so which rows came needs
// no saying.
void PlotPane::AppendRows(size_t, size_t) {
    work_->ReadAppended(stale_, sincePicture_);
}

PaneWork::Step PlotPane::ReadStep(size_t rows) {
    const size_t shown = table_.RecordCount();
    // More rows read than are shown means the table changed beneath the reading.
    if (readTo_ > shown) { // the rows went away under us: read again
        ReloadRows();
        return {};
    }
    const size_t count = std::min(rows, shown - readTo_);
    const size_t room = points_->Size() + count * points_->YFields().size();
    // Growing from 1000 points to a needed 1200 reserves 2000, so reserving is rare.
    if (room > points_->Capacity()) {
        // Growing moves the points: no picture may be copying them then.
        work_->WaitForPicture();
        points_->Reserve(std::max(points_->Capacity() * 2, room));
    }
    const size_t first = points_->Size();
    points_->AddShownRows(table_, readTo_, count);
    readTo_ += count;
    const bool outside = Extend(first);
    // The view refits while reading a fitted view, or when a visible point falls outside it.
    if (fitted_ && (outside || fitWhileReading_)) Fit();
    const bool more = readTo_ < shown;
    if (!more) fitWhileReading_ = false;
    // E.g. 250 of 1000 rows read shows "reading 25%".
    if (more) note_->setText(QStringLiteral("reading %1%").arg(shown ? readTo_ * 100 / shown : 100));
    // Pictures of half-read points would only slow the reading down: one now and then shows that
    // it goes on, each sorting all read so far, so they come ever more rarely and never queue.
    if (!more || (sincePicture_.elapsed() >= progressInterval_ && !work_->PictureWanted())) {
        // Progress pictures come after 250, 1000, then 4000 milliseconds and so on, quadrupling
        // each time.
        if (more) progressInterval_ *= 4;
        sincePicture_.start();
        // New points mean the picture must be made anew rather than redrawn over the last one.
        anew_ = true;
        work_->RequestPicture();
    }
    return {count, more};
}

// Widens the types' extents by the points from `firstPoint` on; says whether one that is not
// hidden lies outside the view.
bool PlotPane::Extend(size_t firstPoint) {
    const PlotPoints& points = *points_;
    bool outside = false;
    for (size_t i = firstPoint; i < points.Size(); ++i) {
        const size_t group = size_t(points.Group(i));
        const double x = points.X(i), y = points.Y(i);
        Extent& extent = extents_[group];
        if (!extent.any) {
            extent = {x, x, y, y, true};
        } else {
            extent.lowX = std::min(extent.lowX, x), extent.highX = std::max(extent.highX, x);
            extent.lowY = std::min(extent.lowY, y), extent.highY = std::max(extent.highY, y);
        }
        // Points of hidden types never count as outside the view.
        if (!hidden_[group] && !(x >= xRange_.low && x <= xRange_.high && y >= yRange_.low && y <= yRange_.high))
            outside = true;
    }
    // Counts every point passed through here, which Work reports.
    pointsFitted_ += points.Size() - firstPoint;
    return outside;
}

// The view around every point of the types shown, from the types' extents alone.
void PlotPane::Fit() {
    Extent all;
    for (size_t group = 0; group < extents_.size(); ++group) {
        const Extent& extent = extents_[group];
        // Hidden types and types with no point yet do not widen the fit.
        if (!extent.any || hidden_[group]) continue;
        if (!all.any) {
            all = extent;
            continue;
        }
        all.lowX = std::min(all.lowX, extent.lowX), all.highX = std::max(all.highX, extent.highX);
        all.lowY = std::min(all.lowY, extent.lowY), all.highY = std::max(all.highY, extent.highY);
    }
    if (all.any) {
        xRange_ = FitRange(all.lowX, all.highX);
        yRange_ = FitRange(all.lowY, all.highY);
    } else {
        // With no visible point the view falls back to the unit range on both axes.
        xRange_ = yRange_ = {0, 1};
    }
    anew_ = true;
}

void PlotPane::ViewChanged() {
    anew_ = true;
    work_->RequestPicture();
}

// Changes the view at once; the picture of it comes as soon as the one being made is done, so a
// burst of wheel steps or drag moves costs one picture behind.
void PlotPane::MoveView(const std::function<void(PlotAxes&)>& change) {
    // The change works on axes of the shown picture's pixel area with the current ranges, and the
    // new ranges are kept.
    PlotAxes axes(CurrentPlot().Axes().Area(), xRange_, yRange_);
    change(axes);
    xRange_ = axes.X();
    yRange_ = axes.Y();
    // A moved view is no longer refitted when new rows arrive.
    fitted_ = false;
    ViewChanged();
}

void PlotPane::ToggleGroup(int group) {
    // Groups outside the legend's range are ignored.
    if (group < 0 || group >= TypeGroupCount) return;
    hidden_[size_t(group)] = !hidden_[size_t(group)];
    ViewChanged();
}

void PlotPane::ShowSelection(const RowSelection& selection, size_t currentTableRow) {
    // A picture is asked for only when the selection differs; the current row is updated every
    // time.
    if (selection != *selection_) ShowSelection(selection);
    ShowCurrentRow(currentTableRow);
}

void PlotPane::ShowSelection(const RowSelection& selection) {
    selection_ = std::make_shared<const RowSelection>(selection);
    work_->RequestPicture();
}

void PlotPane::ShowCurrentRow(size_t currentTableRow) {
    currentRow_ = currentTableRow == MeasurementTable::npos ? std::nullopt : std::optional<size_t>(currentTableRow);
    // The current row's marks come from the shown plot at once, without waiting for a new picture.
    currentOps_ = shown_ && currentRow_ ? shown_->CurrentRowFrames(*currentRow_) : std::vector<PlotOp>();
    canvas_->update();
}

void PlotPane::FitAll() {
    fitted_ = true;
    Fit();
    work_->RequestPicture();
}

bool PlotPane::Settled() const {
    // Also false while hidden with rows changed, since stale_ stays set until shown.
    return !stale_ && readTo_ == table_.RecordCount() && work_->Settled();
}

PlotPane::WorkCounts PlotPane::Work() const {
    return {pointsFitted_, pointsSorted_.load(), work_->PicturesMade()};
}

PaneWork::Picture PlotPane::MakePicture() {
    Job job;
    // A picture is made anew on request, when nothing is shown, or when the shown one is of an
    // older reading; else the shown plot is only drawn again with the new selection.
    const bool anew = anew_ || !shown_ || shownGeneration_ != generation_;
    anew_ = false;
    job.points = points_;
    job.count = points_->Size();
    job.skipped = points_->Skipped();
    job.generation = generation_;
    const bool atOnce = job.count <= SynchronousLimit;
    if (anew) {
        // Moved out, so no two jobs ever share one spare.
        job.spare = std::move(spare_);
        job.spareGeneration = spareGeneration_;
        // Made at once, the picture shown can be brought up to date in place when nothing else
        // holds it: only what came since it was made is sorted in.
        if (atOnce && !job.spare && shown_.use_count() == 1) {
            job.spare = std::const_pointer_cast<Plot>(shown_);
            job.spareGeneration = shownGeneration_;
        }
    } else {
        job.base = shown_;
    }
    job.width = canvas_->width();
    job.height = canvas_->height();
    job.x = xRange_;
    job.y = yRange_;
    job.hidden = hidden_;
    job.lines = lines_;
    job.selection = selection_;
    // The outer function makes the Result; the one it returns shows it. atOnce asks PaneWork to
    // run both on the window's thread.
    return {[this, job = std::move(job)]() -> std::function<void()> {
                auto result = std::make_shared<Result>(Make(job, pointsSorted_));
                return [this, result] { Show(std::move(*result)); };
            },
            atOnce};
}

PlotPane::Result PlotPane::Make(const Job& job, std::atomic<size_t>& sorted) {
    Result result;
    result.generation = job.generation;
    if (job.base) {
        result.plot = job.base;
    } else {
        std::shared_ptr<Plot> plot = job.spare ? job.spare : std::make_shared<Plot>();
        // The spare holds the first points of the same reading, or none of this one.
        if (!job.spare || job.spareGeneration != job.generation || plot->Points().Size() > job.count)
            plot->ClearPoints(job.points->XField(), job.points->YFields());
        plot->MutablePoints().AddPointsOf(*job.points, job.count, job.skipped);
        plot->SetLines(job.lines);
        // Atomic, since the sort counts come from whichever thread makes the picture.
        sorted += plot->Show(job.width, job.height, job.x, job.y, job.hidden);
        result.plot = std::move(plot);
    }
    // The selection is drawn into both a new plot and a redrawn base.
    result.ops = result.plot->Draw(*job.selection);
    return result;
}

void PlotPane::Show(Result result) {
    // The picture shown until now is brought up to date for a later one, once nothing else holds it.
    std::shared_ptr<const Plot> previous = std::exchange(shown_, std::move(result.plot));
    // A redrawn base is the same plot as before and is never made a spare.
    if (previous && previous != shown_ && previous.use_count() == 1) {
        spare_ = std::const_pointer_cast<Plot>(std::move(previous));
        spareGeneration_ = shownGeneration_;
    }
    shownGeneration_ = result.generation;
    ops_ = std::move(result.ops);
    // The current row's marks are taken again from the new plot, since positions may have moved.
    currentOps_ = currentRow_ ? shown_->CurrentRowFrames(*currentRow_) : std::vector<PlotOp>();
    // While reading, the note keeps its percentage; the skipped note replaces it only at the end.
    if (!work_->Reading()) note_->setText(QString::fromStdString(shown_->SkippedNote()));
    canvas_->update();
}

std::vector<PlotOp> PlotPane::DrawnOps() const {
    // The current row's ops follow the picture's, as the canvas paints them.
    std::vector<PlotOp> ops = ops_;
    ops.insert(ops.end(), currentOps_.begin(), currentOps_.end());
    return ops;
}

void PlotPane::SavePicture(const std::string& pathUtf8) {
    // The shown plot and exactly the ops on screen, in the canvas font.
    SavePlotPicture(CurrentPlot(), DrawnOps(), pathUtf8, canvas_->font());
}

void PlotPane::SaveWithDialog() {
    SavePictureWithDialog(*this, [this](const std::string& path) { SavePicture(path); });
}

QMenu* PlotPane::MakeContextMenu() {
    QMenu* menu = PictureMenu(
        *this, [this] { SaveWithDialog(); }, [this] { FitAll(); });
    // The checked state comes from lines_ each time the menu is made; toggling goes through
    // SetLines, which also updates the check box.
    QAction* lines = menu->addAction(QStringLiteral("Lines"), this, HandlerEdge::Guard([this](bool on) { SetLines(on); }));
    lines->setCheckable(true);
    lines->setChecked(lines_);
    AddWindowItems(*menu, *this);
    return menu;
}

QString PlotPane::HoverText() const {
    return hover_->text();
}

void PlotPane::Hover(const QPoint& at) {
    const Plot& plot = CurrentPlot();
    // The pointer is taken at the centre of its pixel, as for a click.
    const std::optional<size_t> point = plot.PickPoint(at.x() + 0.5, at.y() + 0.5);
    if (!point) {
        hover_->clear();
        return;
    }
    const PlotPoints& points = plot.Points();
    const size_t tableRow = points.TableRow(*point);
    if (tableRow >= table_.TotalRowCount()) return; // read before a reload that is not drawn yet
    const RowView row = table_.Row(tableRow);
    // Table text goes through AnsiToQString.
    const auto text = [](std::string_view value) { return AnsiToQString(value); };
    // Coordinates with up to 12 significant digits.
    const auto number = [](double value) { return QString::number(value, 'g', 12); };
    hover_->setText(QStringLiteral("ROWNO %1   TYPE %2   FEATNAME %3   %4 %5   %6 %7")
                        .arg(row.RowNo())
                        .arg(text(row.Text(MeasurementTable::TypeField)), text(row.Text(MeasurementTable::FeatNameField)),
                             text(PlotColumnTitle(points.XField())), number(points.X(*point)),
                             text(PlotColumnTitle(points.YFields()[size_t(points.Series(*point))])),
                             number(points.Y(*point))));
}

} // namespace kiv
