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

// The drawing surface: paints the plot's operations and turns the mouse into picks, rectangles,
// zooms and pans. Re-sorting the points is postponed to the next turn of the event loop, so a
// burst of wheel steps or drag moves costs one.
class PlotCanvas : public PaneCanvas {
  public:
    explicit PlotCanvas(PlotPane& pane) : PaneCanvas(&pane), pane_(pane) {
        rebin_.setSingleShot(true);
        rebin_.setInterval(0);
        HandlerEdge::Connect(&rebin_, &QTimer::timeout, this, [this](auto&&...) {
            FlushPending();
            Invalidate();
        });
    }

    // The operations are made once per change, not per paint.
    const std::vector<PlotOp>& Ops() {
        if (!opsValid_) {
            ops_.clear(); // lets the plot draw into the markers' raster of the last time
            ops_ = pane_.plot_.Draw(pane_.selection_, pane_.currentRow_);
            opsValid_ = true;
        }
        return ops_;
    }
    void Invalidate() {
        opsValid_ = false;
        update();
    }
    // Changes the shown ranges now and sorts the points a moment later.
    void MoveView(const std::function<void(PlotAxes&)>& change) {
        PlotAxes axes = pane_.plot_.Axes();
        change(axes);
        pending_ = axes;
        pane_.fitted_ = false;
        rebin_.start();
    }

  protected:
    void FitAll() override { pane_.FitAll(); }
    void ZoomAt(QPointF at, double notches) override {
        MoveView([&](PlotAxes& axes) { axes.ZoomAt(at.x(), at.y(), std::pow(0.8, notches)); });
    }
    void PointerLeft() override { pane_.hover_->clear(); }
    QMenu* ContextMenu() override { return pane_.MakeContextMenu(); }

    void paintEvent(QPaintEvent*) override {
        HandlerEdge::Run([&] {
            FlushPending();
            QPainter painter(this);
            painter.setFont(font());
            PaintPlotOps(painter, Ops());
        });
    }
    void resizeEvent(QResizeEvent*) override {
        HandlerEdge::Run([&] {
            pane_.plot_.Resize(width(), height());
            Invalidate();
        });
    }
    void mousePressEvent(QMouseEvent* event) override {
        HandlerEdge::Run([&] {
            press_ = event->position().toPoint();
            last_ = press_;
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
                MoveView([&](PlotAxes& axes) { axes.Pan(delta.x(), delta.y()); });
            } else if (event->buttons().testFlag(Qt::LeftButton) && (at - press_).manhattanLength() >= Drag) {
                if (!band_) band_ = new QRubberBand(QRubberBand::Rectangle, this);
                band_->setGeometry(QRect(press_, at).normalized());
                band_->show();
            }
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
            if (event->button() != Qt::LeftButton) return;
            if (band_ && band_->isVisible()) {
                band_->hide();
                FlushPending();
                const QRect r = QRect(press_, at).normalized();
                emit pane_.rowsSelected(pane_.plot_.RowsIn({r.left(), r.top(), r.right() + 1, r.bottom() + 1}));
                return;
            }
            if (const auto group = pane_.plot_.LegendGroupAt(at.x(), at.y())) {
                pane_.plot_.SetGroupHidden(*group, !pane_.plot_.GroupHidden(*group));
                Invalidate();
                return;
            }
            FlushPending();
            if (const auto row = pane_.plot_.PickRow(at.x() + 0.5, at.y() + 0.5)) emit pane_.rowPicked(*row);
        });
    }
    void mouseDoubleClickEvent(QMouseEvent* event) override {
        HandlerEdge::Run([&] {
            if (event->button() == Qt::LeftButton && !pane_.plot_.LegendGroupAt(event->position().x(), event->position().y()))
                pane_.FitAll();
        });
    }

  private:
    static constexpr int Drag = 4; // pixels a press moves before it is a rectangle

    // A pick or rectangle right after a zoom must see the new pixels.
    void FlushPending() {
        if (!pending_) return;
        const PlotAxes axes = *pending_;
        pending_.reset();
        rebin_.stop();
        pane_.plot_.SetRanges(axes.X(), axes.Y());
        opsValid_ = false;
    }

    PlotPane& pane_;
    std::vector<PlotOp> ops_;
    bool opsValid_ = false;
    std::optional<PlotAxes> pending_;
    QTimer rebin_;
    QPoint press_, last_;
    bool panning_ = false;
    QRubberBand* band_ = nullptr;

    friend class PlotPane;
};

PlotPane::PlotPane(const MeasurementTable& table, QWidget* parent)
    : QWidget(parent), table_(table), plot_(PlotPoints(MeasurementTable::RowNoField, {5})) {
    setObjectName(QStringLiteral("PlotPane"));
    auto* layout = new QVBoxLayout(this);
    layout->setContentsMargins(4, 4, 4, 4);
    layout->setSpacing(4);
    auto* bar = new QHBoxLayout;
    layout->addLayout(bar);

    bar->addWidget(new QLabel(QStringLiteral("X:"), this));
    xBox_ = new QComboBox(this);
    xBox_->setObjectName(QStringLiteral("PlotX"));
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

    SetColumns(MeasurementTable::RowNoField, {5}); // ROWNO against Z
    HandlerEdge::Connect(xBox_, &QComboBox::activated, this, [this](int index) {
        SetColumns(xBox_->itemData(index).toInt(), plot_.Points().YFields());
    });
    HandlerEdge::Connect(linesBox_, &QCheckBox::toggled, this, [this](bool on) { SetLines(on); });
}

PlotPane::~PlotPane() = default;

QWidget* PlotPane::Canvas() const {
    return canvas_;
}

void PlotPane::SetColumns(int xField, std::vector<int> yFields) {
    if (yFields.empty()) yFields = {5};
    xBox_->setCurrentIndex(xBox_->findData(xField));
    QStringList titles;
    for (QAction* action : yButton_->menu()->actions()) {
        const bool on = std::find(yFields.begin(), yFields.end(), action->data().toInt()) != yFields.end();
        const QSignalBlocker quiet(action);
        action->setChecked(on);
        if (on) titles << action->text();
    }
    yButton_->setText(titles.join(QStringLiteral(", ")));
    plot_.MutablePoints() = PlotPoints(xField, std::move(yFields));
    fitted_ = true;
    stale_ = true;
    Replot();
}

void PlotPane::ChooseY(int field, bool on) {
    std::vector<int> fields = plot_.Points().YFields();
    if (on)
        fields.push_back(field);
    else
        std::erase(fields, field);
    std::sort(fields.begin(), fields.end());
    SetColumns(plot_.Points().XField(), fields);
}

void PlotPane::SetLines(bool lines) {
    {
        const QSignalBlocker quiet(linesBox_);
        linesBox_->setChecked(lines);
    }
    plot_.SetLines(lines);
    Changed();
}

void PlotPane::ReloadRows() {
    stale_ = true;
    Replot();
}

void PlotPane::showEvent(QShowEvent* event) {
    QWidget::showEvent(event);
    HandlerEdge::Run([&] { Replot(); });
}

void PlotPane::Replot() {
    if (!stale_ || !isVisible()) return;
    stale_ = false;
    PlotPoints points(plot_.Points().XField(), plot_.Points().YFields());
    points.AddAllShownRows(table_);
    plot_.MutablePoints() = std::move(points);
    canvas_->pending_.reset();
    if (fitted_)
        plot_.FitAll();
    else
        plot_.Rebin();
    Changed();
}

void PlotPane::AppendRows(size_t firstShown, size_t count) {
    if (stale_ || !isVisible()) {
        stale_ = true;
        return;
    }
    plot_.MutablePoints().AddShownRows(table_, firstShown, count);
    if (fitted_)
        plot_.FitAll();
    else
        plot_.Rebin();
    Changed();
}

void PlotPane::ShowSelection(const RowSelection& selection, size_t currentTableRow) {
    selection_ = selection;
    currentRow_ = currentTableRow == MeasurementTable::npos ? std::nullopt : std::optional<size_t>(currentTableRow);
    canvas_->Invalidate();
}

void PlotPane::FitAll() {
    canvas_->pending_.reset();
    plot_.FitAll();
    fitted_ = true;
    canvas_->Invalidate();
}

void PlotPane::Changed() {
    note_->setText(QString::fromStdString(plot_.SkippedNote()));
    canvas_->Invalidate();
}

std::vector<PlotOp> PlotPane::DrawnOps() const {
    canvas_->FlushPending();
    return canvas_->Ops();
}

void PlotPane::SavePicture(const std::string& pathUtf8) {
    SavePlotPicture(plot_, DrawnOps(), pathUtf8, canvas_->font());
}

void PlotPane::SaveWithDialog() {
    SavePictureWithDialog(*this, [this](const std::string& path) { SavePicture(path); });
}

QMenu* PlotPane::MakeContextMenu() {
    QMenu* menu = PictureMenu(
        *this, [this] { SaveWithDialog(); }, [this] { FitAll(); });
    QAction* lines = menu->addAction(QStringLiteral("Lines"), this, HandlerEdge::Guard([this](bool on) { SetLines(on); }));
    lines->setCheckable(true);
    lines->setChecked(plot_.Lines());
    AddWindowItems(*menu, *this);
    return menu;
}

QString PlotPane::HoverText() const {
    return hover_->text();
}

void PlotPane::Hover(const QPoint& at) {
    const std::optional<size_t> point = plot_.PickPoint(at.x() + 0.5, at.y() + 0.5);
    if (!point) {
        hover_->clear();
        return;
    }
    const PlotPoints& points = plot_.Points();
    const size_t tableRow = points.TableRow(*point);
    if (tableRow >= table_.TotalRowCount()) return; // read before a reload that is not drawn yet
    const RowView row = table_.Row(tableRow);
    const auto text = [](std::string_view value) { return AnsiToQString(value); };
    const auto number = [](double value) { return QString::number(value, 'g', 12); };
    hover_->setText(QStringLiteral("ROWNO %1   TYPE %2   FEATNAME %3   %4 %5   %6 %7")
                        .arg(row.RowNo())
                        .arg(text(row.Text(MeasurementTable::TypeField)), text(row.Text(MeasurementTable::FeatNameField)),
                             text(PlotColumnTitle(points.XField())), number(points.X(*point)),
                             text(PlotColumnTitle(points.YFields()[size_t(points.Series(*point))])),
                             number(points.Y(*point))));
}

} // namespace kiv
