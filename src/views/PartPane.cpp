/*
 * Shows the features of the table's shown rows as a three-dimensional picture. PartPane reads rows
 * into PartPoints a slice at a time through PaneWork and asks for a picture whenever the features,
 * the view, the size or the selection change. MakePicture copies what a picture needs into a Job.
 * Run builds a PartFrame (or reuses the shown one) and its paint ops, and Finished installs the
 * Result on the window's thread. project_ tells whether the next picture must be projected anew or
 * only redrawn from the current frame, and spare_ recycles a frame no longer shown. PartCanvas
 * turns mouse and wheel input into camera moves, hovers, picks and rectangle selections.
 */
#include "PartPane.h"

#include "AnsiText.h"
#include "HandlerEdge.h"
#include "PaneCanvas.h"
#include "PlotOpPainter.h"
#include "PlotPictureFile.h"

#include <QElapsedTimer>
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
// nothing with the window but the features read so far, which stay where they are.
struct PartPane::Job {
    // points, count and skipped describe the features; count is how many of them the picture takes
    // in.
    std::shared_ptr<const PartPoints> points;
    size_t count = 0;
    size_t skipped = 0;
    // When base is set, Run only draws it again with the current selection; spare, fit and camera
    // are then unused.
    std::shared_ptr<const PartFrame> base; // drawn again when nothing moved
    std::shared_ptr<PartFrame> spare;      // a picture no longer shown, whose room is used again
    bool fit = false;
    PartCamera camera;
    int width = 1, height = 1;
    std::shared_ptr<const RowSelection> selection;
};

struct PartPane::Result {
    std::shared_ptr<const PartPoints> points;
    std::shared_ptr<const PartFrame> frame;
    std::vector<PlotOp> ops;
    // fitted tells Finished that the camera in the frame came from fitting the features.
    bool fitted = false;
};

// The drawing surface: paints the last finished picture and turns the mouse into orbits, pans,
// zooms, picks and rectangles.
class PartCanvas : public PaneCanvas {
  public:
    explicit PartCanvas(PartPane& pane) : PaneCanvas(&pane), pane_(pane) {}

  protected:
    void FitAll() override { pane_.FitAll(); }
    void ZoomAt(QPointF at, double notches) override {
        // Each notch scales by 1.25. For example, 2 notches give 1.5625 and -1 gives 0.8.
        pane_.ZoomAt(at.x(), at.y(), std::pow(1.25, notches));
    }
    void PointerLeft() override { pane_.hover_->clear(); }
    QMenu* ContextMenu() override { return pane_.MakeContextMenu(); }

    void paintEvent(QPaintEvent*) override {
        HandlerEdge::Run([&] {
            QPainter painter(this);
            painter.fillRect(rect(), Qt::white);
            painter.setFont(font());
            PaintPlotOps(painter, pane_.ops_);
            // The current row's ops are painted after the picture, so they lie on top of it.
            PaintPlotOps(painter, pane_.currentOps_);
        });
    }
    void resizeEvent(QResizeEvent*) override {
        // A new size changes the projection, so the picture is projected anew, not just redrawn.
        HandlerEdge::Run([&] { pane_.RequestPicture(true); });
    }
    void mousePressEvent(QMouseEvent* event) override {
        HandlerEdge::Run([&] {
            press_ = last_ = event->position().toPoint();
            dragged_ = false;
            // Shift takes precedence over Ctrl. Middle-drag always pans; buttons other than left
            // and middle start nothing.
            mode_ = event->button() == Qt::MiddleButton ? Mode::Pan
                    : event->button() != Qt::LeftButton ? Mode::None
                    : event->modifiers().testFlag(Qt::ShiftModifier)   ? Mode::Pan
                    : event->modifiers().testFlag(Qt::ControlModifier) ? Mode::Rectangle
                                                                       : Mode::Orbit;
            if (mode_ == Mode::Pan) setCursor(Qt::ClosedHandCursor);
        });
    }
    void mouseMoveEvent(QMouseEvent* event) override {
        HandlerEdge::Run([&] {
            const QPoint at = event->position().toPoint();
            // A press becomes a drag once the pointer moves Drag pixels in Manhattan distance. For
            // example, a press at (10,10) is still a click at (12,11), which is 3 away, and a drag
            // at (13,11), which is 4 away. After that it stays a drag.
            if (mode_ != Mode::None && (dragged_ || (at - press_).manhattanLength() >= Drag)) {
                dragged_ = true;
                // The delta is taken from the last move, not from the press, so each move adds
                // only its own step to the camera.
                const QPoint delta = at - last_;
                last_ = at;
                if (mode_ == Mode::Orbit) pane_.Orbit(delta.x(), delta.y());
                if (mode_ == Mode::Pan) pane_.Pan(delta.x(), delta.y());
                if (mode_ == Mode::Rectangle) {
                    if (!band_) band_ = new QRubberBand(QRubberBand::Rectangle, this);
                    band_->setGeometry(QRect(press_, at).normalized());
                    band_->show();
                }
            }
            pane_.Hover(at);
        });
    }
    void mouseReleaseEvent(QMouseEvent* event) override {
        HandlerEdge::Run([&] {
            const Mode mode = std::exchange(mode_, Mode::None);
            unsetCursor();
            // The mode is reset before any early return, so a release with another button also
            // ends the gesture.
            if (event->button() != Qt::LeftButton || !pane_.frame_) return;
            const QPoint at = event->position().toPoint();
            if (mode == Mode::Rectangle && band_ && band_->isVisible()) {
                band_->hide();
                const QRect r = QRect(press_, at).normalized();
                // Right and bottom are made exclusive. For example, a press at (10,10) and a
                // release at (20,15) give {10,10,21,16}.
                pane_.SelectRectangle({r.left(), r.top(), r.right() + 1, r.bottom() + 1});
                return;
            }
            // A drag that orbited or panned picks nothing on release.
            if (dragged_) return;
            // The half-pixel offset picks at the pixel's centre. The index is checked against the
            // frame's own points before it is mapped to a table row.
            if (const auto point = pane_.frame_->PickPoint(at.x() + 0.5, at.y() + 0.5);
                point && *point < pane_.framePoints_->Size())
                emit pane_.rowPicked(pane_.framePoints_->TableRow(*point));
        });
    }
    void mouseDoubleClickEvent(QMouseEvent* event) override {
        HandlerEdge::Run([&] {
            if (event->button() == Qt::LeftButton) pane_.FitAll();
        });
    }

  private:
    static constexpr int Drag = 4; // pixels a press moves before it is a drag
    enum class Mode { None, Orbit, Pan, Rectangle };

    PartPane& pane_;
    QPoint press_, last_;
    Mode mode_ = Mode::None;
    bool dragged_ = false;
    QRubberBand* band_ = nullptr;
};

PartPane::PartPane(const MeasurementTable& table, QWidget* parent)
    : QWidget(parent), table_(table), points_(std::make_shared<PartPoints>()) {
    setObjectName(QStringLiteral("PartPane"));
    auto* layout = new QVBoxLayout(this);
    layout->setContentsMargins(4, 4, 4, 4);
    layout->setSpacing(4);
    auto* bar = new QHBoxLayout;
    layout->addLayout(bar);
    const auto button = [&](const QString& text, const QString& tip, auto action) {
        auto* b = new QToolButton(this);
        b->setText(text);
        // The object name is "Part" followed by the button's text, for example "PartTop".
        b->setObjectName(QStringLiteral("Part") + text);
        b->setToolTip(tip);
        HandlerEdge::Connect(b, &QToolButton::clicked, this, [this, action](auto&&...) { action(); });
        bar->addWidget(b);
    };
    button(QStringLiteral("Top"), QStringLiteral("Look down on the part: X right, Y up"), [this] { SetView(PartViewKind::Top); });
    button(QStringLiteral("Front"), QStringLiteral("Look at the front: X right, Z up"), [this] { SetView(PartViewKind::Front); });
    button(QStringLiteral("Side"), QStringLiteral("Look at the side: Y right, Z up"), [this] { SetView(PartViewKind::Side); });
    button(QStringLiteral("Iso"), QStringLiteral("Look along all three axes alike"), [this] { SetView(PartViewKind::Iso); });
    button(QStringLiteral("Fit"), QStringLiteral("Show every feature (Home)"), [this] { FitAll(); });
    note_ = new QLabel(this);
    note_->setObjectName(QStringLiteral("PartNote"));
    note_->setToolTip(QStringLiteral("Drag to turn, Shift-drag or middle-drag to move, wheel to zoom, "
                                     "Ctrl-drag to select the rows of the features inside"));
    bar->addWidget(note_, 1, Qt::AlignRight);

    canvas_ = new PartCanvas(*this);
    canvas_->setObjectName(QStringLiteral("PartCanvas"));
    layout->addWidget(canvas_, 1);
    hover_ = NewHoverLine(*this, QStringLiteral("PartHover"));
    layout->addWidget(hover_);

    // PaneWork's callbacks capture this pane, so it is created last, once every member they touch
    // exists.
    work_ = new PaneWork(
        *this, [this](size_t rows) { return ReadSlice(rows); }, [this] { return MakePicture(); },
        [this](const RowSelection& rows) { emit rowsSelected(rows); });
}

PartPane::~PartPane() {
    // Deleted here, not left to Qt's child deletion: that runs in ~QWidget after PartPane's
    // members are gone, and PaneWork's destructor must wait for picture and rectangle jobs while
    // the data they use still exists.
    delete work_;
}

QWidget* PartPane::Canvas() const {
    return canvas_;
}

void PartPane::SelectRectangle(CellRect rect) {
    if (!frame_) return;
    // The shown frame is captured, so the rows are taken from the picture the rectangle was drawn
    // on, even if a newer frame replaces it meanwhile.
    work_->SelectRows(frame_->Count() <= SynchronousLimit, [frame = frame_, rect] { return frame->RowsIn(rect); });
}

void PartPane::showEvent(QShowEvent* event) {
    QWidget::showEvent(event);
    HandlerEdge::Run([&] {
        if (stale_)
            ReloadRows();
        else
            work_->Resume();
    });
}

void PartPane::ReloadRows() {
    // stale_ is set first, so a hidden pane defers the reload until showEvent; a visible pane
    // clears it again below.
    stale_ = true;
    work_->StopReading();
    if (!isVisible()) return;
    stale_ = false;
    // A rectangle of the rows before is of no use now.
    work_->DropRectangle();
    // A job still drawing keeps the old features alive.
    points_ = std::make_shared<PartPoints>();
    // Room for every shown row is reserved up front, so reading seldom has to grow the storage.
    points_->Reserve(table_.RecordCount());
    readTo_ = 0;
    sincePicture_.start();
    work_->Read();
}

// The features are read in shown-row order up to the table's shown count, so which rows came
// needs no saying.
void PartPane::AppendRows(size_t, size_t) {
    work_->ReadAppended(stale_, sincePicture_);
}

PaneWork::Step PartPane::ReadSlice(size_t rows) {
    const size_t shown = table_.RecordCount();
    if (readTo_ > shown) { // the rows went away under us: read again
        // The reload starts its own reading, so this step returns no rows and no more to come.
        ReloadRows();
        return {};
    }
    const size_t count = std::min(rows, shown - readTo_);
    if (points_->Size() + count > points_->Capacity()) {
        // Growing moves the features: no picture may be reading them then.
        work_->WaitForPicture();
        // Capacity at least doubles. For example, capacity 1000, size 990 and count 50 reserve
        // 2000.
        points_->Reserve(std::max(points_->Capacity() * 2, points_->Size() + count));
    }
    points_->AddShownRows(table_, readTo_, count);
    readTo_ += count;
    const size_t skipped = points_->Skipped();
    QString note = QStringLiteral("%1 features").arg(QString::fromStdString(GroupedCount(points_->Size())));
    if (skipped) note += QStringLiteral(", %1 without X, Y, Z numbers").arg(QString::fromStdString(GroupedCount(skipped)));
    // For example, 250 of 1000 rows read shows "(reading 25%)". The zero check only guards the
    // division.
    if (readTo_ < shown) note += QStringLiteral(" (reading %1%)").arg(shown ? readTo_ * 100 / shown : 100);
    note_->setText(note);
    // Pictures of half-read features would only slow the reading down: one now and then shows
    // that it goes on.
    if (readTo_ == shown || sincePicture_.elapsed() >= ProgressPictureMilliseconds) {
        sincePicture_.start();
        RequestPicture(true);
    }
    // more stays true while readTo_ is below the count taken at the start of this step.
    return {count, readTo_ < shown};
}

void PartPane::ShowSelection(const RowSelection& selection, size_t currentTableRow) {
    // An unchanged selection costs no picture; the current row is updated either way.
    if (selection != *selection_) ShowSelection(selection);
    ShowCurrentRow(currentTableRow);
}

void PartPane::ShowSelection(const RowSelection& selection) {
    selection_ = std::make_shared<const RowSelection>(selection);
    // A new selection needs no new projection: the shown frame is only drawn again.
    RequestPicture(false);
}

void PartPane::ShowCurrentRow(size_t currentTableRow) {
    currentRow_ = currentTableRow == MeasurementTable::npos ? std::nullopt : std::optional<size_t>(currentTableRow);
    FrameCurrentRow();
}

void PartPane::FrameCurrentRow() {
    // The marker is computed against the points the shown frame was built from, not against
    // features read since.
    currentOps_ = frame_ && currentRow_ ? frame_->CurrentRowOps(*framePoints_, *currentRow_) : std::vector<PlotOp>();
    canvas_->update();
}

std::vector<PlotOp> PartPane::DrawnOps() const {
    // Same order as paintEvent, so a saved picture matches the screen.
    std::vector<PlotOp> ops = ops_;
    ops.insert(ops.end(), currentOps_.begin(), currentOps_.end());
    return ops;
}

void PartPane::SetView(PartViewKind kind) {
    camera_.SetView(kind);
    FitAll();
}

void PartPane::NewReport() {
    camera_ = PartCamera();
    // fitted_ is set without asking for a picture, so the next picture made fits the new report's
    // features.
    fitted_ = true;
}

void PartPane::FitAll() {
    fitted_ = true;
    RequestPicture(true);
}

void PartPane::Orbit(double dx, double dy) {
    camera_.Orbit(dx, dy);
    ViewChanged();
}

void PartPane::Pan(double dx, double dy) {
    camera_.Pan(dx, dy);
    ViewChanged();
}

void PartPane::ZoomAt(double px, double py, double factor) {
    camera_.ZoomAt(px, py, factor);
    ViewChanged();
}

void PartPane::ViewChanged() {
    // Clearing fitted_ keeps a fitted picture still in the making from taking the camera back in
    // Finished.
    fitted_ = false;
    RequestPicture(true);
}

bool PartPane::Settled() const {
    return !stale_ && readTo_ == table_.RecordCount() && work_->Settled();
}

void PartPane::RequestPicture(bool project) {
    // project_ accumulates until MakePicture consumes it, so a redraw request cannot cancel a
    // pending projection.
    project_ = project_ || project;
    work_->RequestPicture();
}

PaneWork::Picture PartPane::MakePicture() {
    Job job;
    // Projection is also forced when nothing is drawn yet, or when points_ is no longer the set
    // the frame shows, as after a reload.
    const bool project = project_ || !frame_ || framePoints_ != points_;
    project_ = false;
    job.points = project ? points_ : framePoints_;
    job.count = project ? points_->Size() : frame_->Count();
    job.skipped = points_->Skipped();
    job.base = project ? nullptr : frame_;
    // The spare frame goes only to a job that builds a new frame; a redraw keeps the shown one.
    if (project) job.spare = std::move(spare_);
    job.fit = fitted_;
    job.camera = camera_;
    // Sizes are at least 1, so a collapsed canvas still gives a valid area.
    job.width = std::max(1, canvas_->width());
    job.height = std::max(1, canvas_->height());
    job.camera.SetArea(PartFrame::AreaFor(job.width, job.height));
    job.selection = selection_;
    // Small feature counts are made in place; larger ones go to PaneWork's thread.
    const bool atOnce = job.count <= SynchronousLimit;
    return {[this, job = std::move(job)]() -> std::function<void()> {
                std::shared_ptr<Result> result = Run(job);
                return [this, result] { Finished(result); };
            },
            atOnce};
}

std::shared_ptr<PartPane::Result> PartPane::Run(const Job& job) {
    auto result = std::make_shared<Result>();
    result->points = job.points;
    if (job.base) {
        result->frame = job.base;
    } else {
        PartCamera camera = job.camera;
        // The fit works on a copy of the camera; Finished decides whether the pane takes it over.
        if (job.fit) camera.Fit(*job.points, job.count, PartFrame::FitMargin);
        // A spare frame's storage is rebuilt in place instead of allocating a new frame.
        auto frame = job.spare ? job.spare : std::make_shared<PartFrame>();
        frame->Build(*job.points, job.count, job.skipped, camera, job.width, job.height);
        result->frame = std::move(frame);
        result->fitted = job.fit;
    }
    result->ops = result->frame->Draw(*job.points, *job.selection);
    return result;
}

void PartPane::Finished(std::shared_ptr<Result> result) {
    // The picture shown until now keeps its room for the next one, once nothing else holds it.
    std::shared_ptr<const PartFrame> previous = std::exchange(frame_, std::move(result->frame));
    // A use count of 1 means no Job, Result or captured rectangle selection still holds the old
    // frame, so it can be rebuilt without touching anyone else's picture.
    if (previous && previous != frame_ && previous.use_count() == 1)
        spare_ = std::const_pointer_cast<PartFrame>(std::move(previous));
    framePoints_ = std::move(result->points);
    ops_ = std::move(result->ops);
    // The view follows the fitted picture unless the user has moved it since.
    if (result->fitted && fitted_) camera_ = frame_->Camera();
    FrameCurrentRow();
}

void PartPane::SavePicture(const std::string& pathUtf8) {
    // Saving before the first picture is finished throws instead of writing an empty picture.
    if (!frame_) throw WriteError("Bild " + pathUtf8 + " kann nicht geschrieben werden. Es ist noch nichts gezeichnet.");
    // The saved size is the frame's picture size, which is not necessarily the canvas's current
    // size.
    SavePlotPicture(QSize(frame_->PictureWidth(), frame_->PictureHeight()), DrawnOps(), pathUtf8, canvas_->font());
}

void PartPane::SaveWithDialog() {
    SavePictureWithDialog(*this, [this](const std::string& path) { SavePicture(path); });
}

QMenu* PartPane::MakeContextMenu() {
    QMenu* menu = PictureMenu(
        *this, [this] { SaveWithDialog(); }, [this] { FitAll(); });
    AddWindowItems(*menu, *this);
    return menu;
}

QString PartPane::HoverText() const {
    return hover_->text();
}

void PartPane::Hover(const QPoint& at) {
    const std::optional<size_t> point = frame_ ? frame_->PickPoint(at.x() + 0.5, at.y() + 0.5) : std::nullopt;
    if (!point) {
        hover_->clear();
        return;
    }
    // An index past the frame's points leaves the previous text in place.
    if (*point >= framePoints_->Size()) return;
    const size_t tableRow = framePoints_->TableRow(*point);
    if (tableRow >= table_.TotalRowCount()) return; // read before a reload that is not drawn yet
    const RowView row = table_.Row(tableRow);
    const auto text = [&](int field) { return AnsiToQString(row.Text(field)); };
    QString line = QStringLiteral("ROWNO %1   TYPE %2   FEATNAME %3   X %4   Y %5   Z %6")
                       .arg(row.RowNo())
                       .arg(text(MeasurementTable::TypeField), text(MeasurementTable::FeatNameField), text(3),
                            text(4), text(5));
    // The size (a diameter, a length) where the row gives one.
    for (const int field : {PartPoints::DiameterField, PartPoints::LengthField})
        if (const QString value = text(field); !value.isEmpty()) {
            // The field's name from the table's field definitions labels the value, and each size
            // field is appended only when it is not empty.
            const std::string_view name = MeasurementTable::FieldDefs[size_t(field)].name;
            line += QStringLiteral("   %1 %2").arg(QLatin1String(name.data(), qsizetype(name.size())), value);
        }
    hover_->setText(line);
}

} // namespace kiv
