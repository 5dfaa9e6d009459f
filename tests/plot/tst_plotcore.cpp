// The plot core on small reports: which values become points, the ranges and ticks, the pixels
// the points are sorted into, picks, rectangles and what is drawn.
#include "PlotPicture.h"
#include "RowBlocks.h"

#include <QTest>
#include <algorithm>
#include <cmath>
#include <limits>
#include <random>

using namespace kiv;

Q_DECLARE_METATYPE(kiv::AxisRange)
Q_DECLARE_METATYPE(std::vector<size_t>)

namespace {

// Nine header lines (numbers in them too), so that the report's own lines start at line 10.
std::string Report(const std::string& lines) {
    return "VER,3.0\n1,2,3,4,5\nPT,P0,1,2,3\nb\nc\nd\ne\nf\ng\n" + lines;
}

MeasurementTable Loaded(const std::string& lines, const std::string& filter = {}) {
    MeasurementTable table;
    table.LoadFromBytes(ByteBuffer(Report(lines)));
    table.SetFilter(filter);
    return table;
}

int Field(const char* title) {
    return *PlotColumnByTitle(title);
}

PlotPoints PointsOf(const MeasurementTable& table, const char* x, std::vector<int> y) {
    PlotPoints points(Field(x), std::move(y));
    points.AddAllShownRows(table);
    return points;
}

// "ROWNO:x:y" for every point, in order.
QStringList Describe(const PlotPoints& points) {
    QStringList out;
    for (size_t i = 0; i < points.Size(); ++i)
        out << QStringLiteral("%1:%2:%3").arg(points.TableRow(i) + 1).arg(points.X(i)).arg(points.Y(i));
    return out;
}

QStringList Ops(const std::vector<PlotOp>& ops, PlotOpKind kind) {
    QStringList out;
    for (const PlotOp& op : ops)
        if (op.kind == kind) out << QString::fromStdString(op.text);
    return out;
}

std::vector<PlotMarker> MarkersOf(const std::vector<PlotOp>& ops, int size) {
    for (const PlotOp& op : ops)
        if (op.kind == PlotOpKind::Markers && op.markerSize == size) return AllMarkers(op);
    return {};
}


// An allocator that refuses more than `limit` elements, as a full memory does.
template <typename T> struct RefusingAllocator {
    using value_type = T;
    size_t limit = 0;
    RefusingAllocator(size_t refusedAbove) : limit(refusedAbove) {}
    template <typename U> RefusingAllocator(const RefusingAllocator<U>& other) : limit(other.limit) {}
    T* allocate(size_t count) {
        if (count > limit) throw std::bad_alloc();
        return std::allocator<T>().allocate(count);
    }
    void deallocate(T* block, size_t count) { std::allocator<T>().deallocate(block, count); }
    template <typename U> bool operator==(const RefusingAllocator<U>&) const { return true; }
};
} // namespace

class TestPlotCore : public QObject {
    Q_OBJECT
  private slots:
    void columns() {
        QCOMPARE(PlotColumnByTitle("ROWNO"), std::optional<int>(0));
        QCOMPARE(PlotColumnByTitle("Z"), std::optional<int>(5));
        QCOMPARE(PlotColumnByTitle("RAD"), std::optional<int>(20));
        QCOMPARE(PlotColumnByTitle("k2"), std::optional<int>(27));
        QCOMPARE(PlotColumnByTitle("z"), std::nullopt); // titles as the grid writes them
        QCOMPARE(PlotColumnByTitle("RECORDTYPE"), std::nullopt);
        QCOMPARE(PlotColumnTitle(5), std::string_view("Z"));
    }

    // A value is a number exactly when the grid right-aligns it; the header lines and text rows
    // are never plotted; the rest is counted as skipped.
    void numbers_data() {
        QTest::addColumn<QString>("lines");
        QTest::addColumn<QString>("filter");
        QTest::addColumn<QString>("x");
        QTest::addColumn<QStringList>("expected");
        QTest::addColumn<int>("skipped");
        QTest::newRow("numbers and not")
            << "PT,a,1,2,3\nPT,b,1,2,abc\nPT,c,1,2,\nPT,d,1,2,1,5\nPT,e,1,2, -4.5e1 \n" << "" << "ROWNO"
            << QStringList{"10:10:3", "13:13:1", "14:14:-45"} << 11;
        QTest::newRow("the paint rule's no-number value") << "PT,a,1,2,-9999999999\nPT,b,1,2,.\n" << ""
                                                           << "ROWNO" << QStringList{"11:11:0"} << 10;
        QTest::newRow("text rows never") << "TXT,t,1,2,3,,,,,1\n5,6,7,8,9\nPT,p,1,2,7\n" << "" << "ROWNO"
                                         << QStringList{"12:12:7"} << 11;
        QTest::newRow("one point") << "CIR,c,4,5,6\n" << "" << "X" << QStringList{"10:4:6"} << 9;
        QTest::newRow("negative and huge") << "PT,a,-1e300,0,1e300\nPT,b,1.7e308,0,-0.000001\n" << ""
                                           << "X" << QStringList{"10:-1e+300:1e+300", "11:1.7e+308:-1e-06"} << 9;
        QTest::newRow("beyond the doubles") << "PT,a,1,2,1e309\n" << "" << "X" << QStringList{} << 10;
        QTest::newRow("filter") << "PT,a,1,2,3\nCIR,b,4,5,6\nCIR-C,c,7,8,9\n" << "CIR*" << "X"
                                << QStringList{"11:4:6", "12:7:9"} << 0;
    }
    void numbers() {
        QFETCH(QString, lines);
        QFETCH(QString, filter);
        QFETCH(QString, x);
        QFETCH(QStringList, expected);
        QFETCH(int, skipped);
        const MeasurementTable table = Loaded(lines.toStdString(), filter.toStdString());
        const PlotPoints points = PointsOf(table, x.toLatin1().constData(), {Field("Z")});
        QCOMPARE(Describe(points), expected);
        QCOMPARE(points.Skipped(), size_t(skipped));
    }

    // Several Y columns: a row's points side by side, in row order, each with its column.
    void severalColumns() {
        const MeasurementTable table = Loaded("PT,a,1,2,3\nCIR,b,4,x,6\n");
        const PlotPoints points = PointsOf(table, "ROWNO", {Field("Y"), Field("Z")});
        QCOMPARE(Describe(points), (QStringList{"10:10:2", "10:10:3", "11:11:6"}));
        QCOMPARE(points.Series(1), 1);
        QCOMPARE(points.Series(2), 1);
        QCOMPARE(points.Group(0), 0); // PT
        QCOMPARE(points.Group(2), 3); // CIR
        QCOMPARE(points.GroupCounts()[3], size_t(1));
        QCOMPARE(points.Skipped(), size_t(1 + 2 * 9));
    }

    // Rows added in steps, as a growing report brings them, equal the rows added at once.
    void appending() {
        std::string lines;
        for (int i = 0; i < 3000; ++i)
            lines += "PT,p," + std::to_string(i) + ",0," + std::to_string(i % 7) + "\n";
        const MeasurementTable table = Loaded(lines);
        const PlotPoints whole = PointsOf(table, "X", {Field("Z")});
        PlotPoints steps(Field("X"), {Field("Z")});
        steps.AddShownRows(table, 0, 1000, 2);
        steps.AddShownRows(table, 1000, table.RecordCount() - 1000, 2);
        QCOMPARE(Describe(steps), Describe(whole));
        QCOMPARE(steps.Skipped(), whole.Skipped());
        QCOMPARE(whole.Size(), size_t(3000));
    }

    // Columns of points grow together or not at all: memory running out at any one of them leaves
    // every column as it was, so no reader pairs one point's X with another's row.
    void columnsGrowTogether_data() {
        QTest::addColumn<int>("refusing"); // which of the three columns runs out of memory; -1 none
        QTest::newRow("first") << 0;
        QTest::newRow("middle") << 1;
        QTest::newRow("last") << 2;
        QTest::newRow("none") << -1;
    }
    void columnsGrowTogether() {
        QFETCH(int, refusing);
        const auto limit = [&](int column) { return column == refusing ? size_t(16) : size_t(1) << 20; };
        std::vector<double, RefusingAllocator<double>> x({1.5, 2.5, 3.5}, RefusingAllocator<double>(limit(0)));
        std::vector<uint32_t, RefusingAllocator<uint32_t>> row({7, 8, 9}, RefusingAllocator<uint32_t>(limit(1)));
        std::vector<uint8_t, RefusingAllocator<uint8_t>> group({1, 2, 3}, RefusingAllocator<uint8_t>(limit(2)));
        bool refused = false;
        try {
            ResizeTogether(ColumnSize{x, size_t(1000)}, ColumnSize{row, size_t(1000)}, ColumnSize{group, size_t(1000)});
        } catch (const std::bad_alloc&) {
            refused = true;
        }
        QCOMPARE(refused, refusing >= 0);
        const size_t size = refused ? 3 : 1000;
        QCOMPARE(x.size(), size);
        QCOMPARE(row.size(), size);
        QCOMPARE(group.size(), size);
        QCOMPARE(x[2], 3.5);
        QCOMPARE(row[2], 9u);
        QCOMPARE(group[2], uint8_t(3));
    }

    // A pick between cutting the points back and sorting them again finds nothing rather than a
    // point that is no longer there.
    void pickAfterPointsShrink() {
        const MeasurementTable table = Loaded("PT,a,0,0,0\nPT,b,10,0,10\n");
        Plot plot(PointsOf(table, "X", {Field("Z")}));
        plot.Resize(604, 268);
        plot.SetRanges({0, 10}, {0, 10});
        QCOMPARE(plot.PickRow(471.5, 24.5), std::optional<size_t>(10));
        plot.MutablePoints().Clear();
        QCOMPARE(plot.PickPoint(471.5, 24.5), std::nullopt);
        QCOMPARE(plot.PickRow(471.5, 24.5), std::nullopt);
    }

    void fitRange_data() {
        QTest::addColumn<double>("low");
        QTest::addColumn<double>("high");
        QTest::addColumn<double>("fitLow");
        QTest::addColumn<double>("fitHigh");
        QTest::newRow("room on both sides") << 0.0 << 100.0 << -3.0 << 103.0;
        QTest::newRow("all equal") << 5.0 << 5.0 << 4.0 << 6.0;
        QTest::newRow("all equal, large") << 1e6 << 1e6 << 0.9e6 << 1.1e6;
        QTest::newRow("zero") << 0.0 << 0.0 << -1.0 << 1.0;
        QTest::newRow("the whole of the doubles") << -1.7e308 << 1.7e308 << -1.7976931348623157e308
                                                  << 1.7976931348623157e308;
    }
    void fitRange() {
        QFETCH(double, low);
        QFETCH(double, high);
        QFETCH(double, fitLow);
        QFETCH(double, fitHigh);
        const AxisRange fit = FitRange(low, high);
        QCOMPARE(fit.low, fitLow);
        QCOMPARE(fit.high, fitHigh);
    }

    void ticks_data() {
        QTest::addColumn<double>("low");
        QTest::addColumn<double>("high");
        QTest::addColumn<int>("maxCount");
        QTest::addColumn<QStringList>("labels");
        QTest::newRow("steps of 2") << 0.0 << 10.0 << 5 << QStringList{"0", "2", "4", "6", "8", "10"};
        QTest::newRow("steps of 5") << -12.0 << 12.0 << 6 << QStringList{"-10", "-5", "0", "5", "10"};
        QTest::newRow("steps of 1") << 0.5 << 3.5 << 5 << QStringList{"1", "2", "3"};
        QTest::newRow("decimals") << -0.1 << 0.25 << 4 << QStringList{"-0.1", "0.0", "0.1", "0.2"};
        QTest::newRow("small") << 1.0001 << 1.0004 << 3 << QStringList{"1.0001", "1.0002", "1.0003", "1.0004"};
        QTest::newRow("huge") << 0.0 << 3e300 << 3 << QStringList{"0e+00", "1e+300", "2e+300", "3e+300"};
        QTest::newRow("across the doubles") << -1.7e308 << 1.7e308 << 4 << QStringList{"-1e+308", "0e+00", "1e+308"};
        // The step's multiples lie past 2^53, where counting them stalls: one tick, not a loop.
        QTest::newRow("narrow beside its size") << 1e17 << 1e17 + 16 << 3 << QStringList{"1.0000000000000000e+17"};
        QTest::newRow("wider than the doubles") << -1.7e308 << 1.7e308 << 1 << QStringList{"0e+00"};
    }
    void ticks() {
        QFETCH(double, low);
        QFETCH(double, high);
        QFETCH(int, maxCount);
        QFETCH(QStringList, labels);
        const AxisTicks ticks = NiceTicks({low, high}, maxCount);
        QStringList got;
        for (double value : ticks.values)
            got << QString::fromStdString(TickLabel(value, ticks.step));
        QCOMPARE(got, labels);
        QVERIFY(int(ticks.values.size()) <= maxCount + 1);
        if (ticks.step == std::numeric_limits<double>::max()) return;
        const double mantissa = ticks.step / std::pow(10.0, std::floor(std::log10(ticks.step) + 1e-9));
        QVERIFY(std::fabs(mantissa - 1) < 1e-9 || std::fabs(mantissa - 2) < 1e-9 || std::fabs(mantissa - 5) < 1e-9);
    }

    // Selected points must never read as points of a type: the selection colour is far from every
    // type's (the orange it once was sat next to LN's).
    void selectionColourStandsApartFromTypes() {
        const auto distance = [](Color a, Color b) {
            const auto d = [](int x, int y) { return double(x - y) * double(x - y); };
            return std::sqrt(d(RedOf(a), RedOf(b)) + d(GreenOf(a), GreenOf(b)) + d(BlueOf(a), BlueOf(b)));
        };
        for (int group = 0; group < TypeGroupCount; ++group)
            QVERIFY2(distance(PlotSelectionColor, TypeGroupColor(group)) >= 120,
                     qPrintable(QString::number(group)));
    }

    // About one tick every `spacing` pixels, but at least four where their labels keep apart;
    // where they cannot, the sparser ticks stay.
    void readableTicks_data() {
        QTest::addColumn<double>("low");
        QTest::addColumn<double>("high");
        QTest::addColumn<int>("pixels");
        QTest::addColumn<int>("spacing");
        QTest::addColumn<int>("labelPixels"); // per character; 0: a fixed 18
        QTest::addColumn<QStringList>("labels");
        QTest::newRow("three become six")
            << 0.0 << 280.0 << 276 << 90 << 8 << QStringList{"0", "50", "100", "150", "200", "250"};
        QTest::newRow("labels too wide for more")
            << 0.0 << 1000.0 << 60 << 90 << 8 << QStringList{"0", "500", "1000"};
        QTest::newRow("enough already")
            << 0.0 << 4.0 << 400 << 90 << 8 << QStringList{"0", "1", "2", "3", "4"};
        QTest::newRow("lines high") << 0.0 << 1.0 << 100 << 40 << 0
                                    << QStringList{"0.0", "0.2", "0.4", "0.6", "0.8", "1.0"};
        QTest::newRow("one value") << 5.0 << 5.0 << 300 << 90 << 8 << QStringList{};
    }
    void readableTicks() {
        QFETCH(double, low);
        QFETCH(double, high);
        QFETCH(int, pixels);
        QFETCH(int, spacing);
        QFETCH(int, labelPixels);
        QFETCH(QStringList, labels);
        const AxisTicks ticks = ReadableTicks({low, high}, pixels, spacing, [&](const AxisTicks& t) {
            if (!labelPixels) return 18.0;
            size_t widest = 0;
            for (double value : t.values)
                widest = std::max(widest, TickLabel(value, t.step).size());
            return double(widest) * labelPixels + 10;
        });
        QStringList got;
        for (double value : ticks.values)
            got << QString::fromStdString(TickLabel(value, ticks.step));
        QCOMPARE(got, labels);
    }

    // The largest 1-2-5 length within a limit, as the part view's scale bar takes it.
    void niceStepAtMost_data() {
        QTest::addColumn<double>("limit");
        QTest::addColumn<double>("step");
        QTest::newRow("120") << 120.0 << 100.0;
        QTest::newRow("99.9") << 99.9 << 50.0;
        QTest::newRow("exactly 2") << 2.0 << 2.0;
        QTest::newRow("7") << 7.0 << 5.0;
        QTest::newRow("0.0016") << 0.0016 << 0.001;
        QTest::newRow("1e300") << 1e300 << 1e300;
        QTest::newRow("zero") << 0.0 << 0.0;
        QTest::newRow("negative") << -3.0 << 0.0;
        QTest::newRow("infinite") << std::numeric_limits<double>::infinity() << 0.0;
        QTest::newRow("no number") << std::numeric_limits<double>::quiet_NaN() << 0.0;
    }
    void niceStepAtMost() {
        QFETCH(double, limit);
        QFETCH(double, step);
        QCOMPARE(NiceStepAtMost(limit), step);
    }

    // The example's X against Y in a 480 x 320 picture: at least four labels on each axis.
    void examplePlotLabelsBothAxes() {
        MeasurementTable table;
        table.LoadFromFile(KIV_FIXTURES "/../../examples/gearbox-housing.csv");
        Plot plot(PointsOf(table, "X", {Field("Y")}));
        plot.Resize(480, 320);
        plot.FitAll();
        const CellRect area = plot.Axes().Area();
        QStringList xLabels, yLabels;
        for (const PlotOp& op : plot.Draw()) {
            if (op.kind != PlotOpKind::Text) continue;
            if (op.anchor == TextAnchor::Center && op.y > area.Bottom && op.y < area.Bottom + 10)
                xLabels << QString::fromStdString(op.text);
            if (op.anchor == TextAnchor::Right && op.x < area.Left)
                yLabels << QString::fromStdString(op.text);
        }
        QVERIFY2(xLabels.size() >= 4, qPrintable(xLabels.join(' ')));
        QVERIFY2(yLabels.size() >= 4, qPrintable(yLabels.join(' ')));
    }

    // A point lies in the pixel of the axes' linear mapping; a pick there finds its row, a
    // rectangle exactly the rows inside; points in one pixel are all kept, the last on top.
    void binsAndPicks() {
        const MeasurementTable table = Loaded("PT,a,0,0,0\nPT,b,10,0,10\nCIR,c,10,0,10\nPT,d,5,0,5\nPT,e,2,0,8\n");
        Plot plot(PointsOf(table, "X", {Field("Z")}));
        plot.Resize(400 + 72 + 132, 200 + 24 + 44); // a 400 x 200 plot area
        plot.SetRanges({0, 10}, {0, 10});
        const PlotAxes& axes = plot.Axes();
        QCOMPARE(axes.Area(), (CellRect{72, 24, 472, 224}));
        QCOMPARE(axes.PixelX(5), 272.0);
        QCOMPARE(axes.PixelY(5), 124.0);
        QCOMPARE(plot.Bins().BinnedCount(), size_t(5));
        // The high ends belong to the last pixels; rows 11 and 12 share one.
        const auto corner = plot.Bins().PointsAt(399, 0);
        QCOMPARE(std::vector<uint32_t>(corner.begin(), corner.end()), (std::vector<uint32_t>{1, 2}));
        QCOMPARE(plot.PickRow(471.5, 24.5), std::optional<size_t>(11)); // drawn on top: the later row
        QCOMPARE(plot.PickRow(272.5, 124.5), std::optional<size_t>(12));
        QCOMPARE(plot.PickRow(272.5 + 2, 124.5 - 3), std::optional<size_t>(12)); // near enough
        QCOMPARE(plot.PickRow(272.5 + 10, 124.5), std::nullopt);
        QCOMPARE(plot.PickRow(10, 10), std::nullopt); // in the margin

        RowSelection all;
        all.AddRange(9, 14);
        QCOMPARE(plot.RowsIn({0, 0, 604, 268}), all);
        RowSelection some;
        some.Add(10);
        some.Add(11);
        some.Add(13);
        QCOMPARE(plot.RowsIn({150, 24, 472, 70}), some); // rows 11, 12 (corner) and 14 (2, 8)
        QCOMPARE(plot.RowsIn({300, 150, 400, 200}), RowSelection());

        // A hidden type is neither picked nor selected nor drawn.
        plot.SetGroupHidden(3, true);
        QCOMPARE(plot.PickRow(471.5, 24.5), std::optional<size_t>(10));
        QCOMPARE(plot.Bins().BinnedCount(), size_t(4));
        QVERIFY(!plot.RowsIn({0, 0, 604, 268}).Contains(11));
        QCOMPARE(plot.LegendGroupAt(472 + 8 + 5, 24 + 18 + 5), std::optional<int>(3));
        QCOMPARE(plot.LegendGroupAt(472 + 8 + 5, 24 + 5), std::optional<int>(0));
        QCOMPARE(plot.LegendGroupAt(472 + 8 + 5, 24 + 2 * 18 + 5), std::nullopt);
    }

    // The sort works out many points at a time; it must put each exactly where BinOf says, in
    // point order, over values on and just beyond the edges, not-a-number, infinities, huge ones,
    // and a hidden type; enough points for several threads.
    void binsAgreeWithBinOf_data() {
        QTest::addColumn<AxisRange>("x");
        QTest::addColumn<AxisRange>("y");
        QTest::newRow("small") << AxisRange{0, 10} << AxisRange{-1, 1};
        QTest::newRow("across the doubles") << AxisRange{-1e308, 1e308} << AxisRange{-1e300, 1e300};
        QTest::newRow("narrow") << AxisRange{5, 5.001} << AxisRange{0.1, 0.3};
    }
    void binsAgreeWithBinOf() {
        QFETCH(AxisRange, x);
        QFETCH(AxisRange, y);
        constexpr double Infinity = std::numeric_limits<double>::infinity();
        const std::vector<double> edges = {x.low, x.high, y.low, y.high, std::nextafter(x.high, Infinity),
                                           std::nextafter(x.low, -Infinity), std::nan(""), Infinity, -Infinity, 1e308, 0};
        std::mt19937 random(7);
        const auto value = [&](const AxisRange& r) {
            if (random() % 4 == 0) return edges[random() % edges.size()];
            return std::uniform_real_distribution<double>(r.low, r.high)(random);
        };
        PlotPoints points;
        constexpr size_t Count = 200000;
        points.ResizePlaced(Count);
        for (size_t i = 0; i < Count; ++i)
            points.Place(i, value(x), value(y), i, int(random() % 3));
        points.CountGroups();
        PlotBins::HiddenGroups hidden{};
        hidden[1] = true;
        PlotBins bins;
        const PlotAxes axes({10, 20, 10 + 333, 20 + 217}, x, y);
        bins.Build(points, axes, hidden, 2);
        size_t binned = 0;
        for (size_t i = 0; i < Count; ++i)
            binned += bins.BinOf(points, i).has_value();
        QCOMPARE(bins.BinnedCount(), binned);
        for (int row = 0; row < axes.Height(); ++row)
            for (int column = 0; column < axes.Width(); ++column) {
                const auto there = bins.PointsAt(column, row);
                QVERIFY(std::is_sorted(there.begin(), there.end()));
                for (uint32_t point : there)
                    QCOMPARE(bins.BinOf(points, point), std::optional<uint32_t>(column + row * axes.Width()));
            }
    }

    // Fitted to its points, a plot of any picture size the command line accepts shows every point
    // inside its axes, whatever the values: a few ulps apart, denormal, across the whole of the
    // doubles, huge beside tiny, one point. Its ticks stay few, inside the axes, and are numbers.
    void fittedPointsStayInside_data() {
        QTest::addColumn<QString>("lines"); // X and Z of each row are plotted
        QTest::addColumn<int>("width");
        QTest::addColumn<int>("height");
        const std::pair<const char*, const char*> values[] = {
            {"normal", "PT,a,0,0,0\nCIR,b,10,0,5\nPLN,c,-3,0,1\n"},
            {"ulps apart", "PT,a,1,0,1\nPT,b,1.0000000000000002,0,0.9999999999999999\n"},
            {"ulps apart, large", "PT,a,123456.789,0,-98765.4321\nPT,b,123456.78900000002,0,-98765.43210000001\n"},
            {"all equal", "PT,a,5,0,5\nPT,b,5,0,5\n"},
            {"denormal", "PT,a,0,0,0\nPT,b,4.9e-324,0,1e-310\nPT,c,-1e-315,0,2e-320\n"},
            {"denormal alone", "PT,a,1e-310,0,-4.9e-324\n"},
            {"whole of the doubles", "PT,a,1.797e308,0,-1.797e308\nPT,b,-1.797e308,0,1.797e308\n"},
            {"largest double", "PT,a,1.7976931348623157e308,0,-1.7976931348623157e308\nPT,b,0,0,0\n"},
            {"huge alone", "PT,a,1.797e308,0,1.797e308\n"},
            {"huge, negative alone", "PT,a,-1.797e308,0,-1.797e308\n"},
            {"mixed huge and tiny", "PT,a,1e308,0,1e-300\nPT,b,-5,0,1e308\nPT,c,1e-310,0,3\n"},
            {"origin only", "PT,a,0,0,0\n"},
        };
        for (const auto& [name, lines] : values)
            for (const auto& [width, height] : {std::pair{120, 80}, std::pair{640, 480}, std::pair{1, 1}})
                QTest::addRow("%s, %dx%d", name, width, height) << QString::fromLatin1(lines) << width << height;
    }
    void fittedPointsStayInside() {
        QFETCH(QString, lines);
        QFETCH(int, width);
        QFETCH(int, height);
        Plot plot(PointsOf(Loaded(lines.toStdString()), "X", {Field("Z")}));
        plot.Resize(width, height);
        plot.FitAll();
        const PlotAxes& axes = plot.Axes();
        const CellRect area = axes.Area();
        QVERIFY(plot.Points().Size() > 0);
        for (size_t i = 0; i < plot.Points().Size(); ++i) {
            const double x = axes.PixelX(plot.Points().X(i)), y = axes.PixelY(plot.Points().Y(i));
            QVERIFY2(x >= area.Left && x <= area.Right && y >= area.Top && y <= area.Bottom,
                     qPrintable(QStringLiteral("point %1 at (%2, %3)").arg(i).arg(x).arg(y)));
            QVERIFY(plot.Bins().BinOf(plot.Points(), i).has_value());
        }
        QCOMPARE(plot.Bins().BinnedCount(), plot.Points().Size());
        for (const AxisRange& range : {axes.X(), axes.Y()}) {
            QVERIFY(std::isfinite(range.low) && std::isfinite(range.high) && range.low < range.high);
            const AxisTicks ticks = NiceTicks(range, 8);
            QVERIFY(ticks.values.size() <= 9);
            for (double value : ticks.values)
                QVERIFY(value >= range.low && value <= range.high);
        }
        for (const QString& text : Ops(plot.Draw(), PlotOpKind::Text))
            QVERIFY2(!text.contains("nan") && !text.contains("inf"), qPrintable(text));
    }

    // Points appended after a sort and sorted in alone give the same picture, picks and
    // rectangles as all of them sorted at once, with points outside the ranges and of hidden types
    // among them, appended in one go or in several.
    void appendedAsIfSortedWhole_data() {
        QTest::addColumn<size_t>("sorted");
        QTest::addColumn<std::vector<size_t>>("appends");
        QTest::addColumn<bool>("hideOne");
        QTest::newRow("none sorted first") << size_t(0) << std::vector<size_t>{5000} << false;
        QTest::newRow("one append") << size_t(40000) << std::vector<size_t>{3000} << false;
        QTest::newRow("several, a type hidden") << size_t(40000) << std::vector<size_t>{1, 999, 2000, 7000} << true;
    }
    void appendedAsIfSortedWhole() {
        QFETCH(size_t, sorted);
        QFETCH(std::vector<size_t>, appends);
        QFETCH(bool, hideOne);
        size_t count = sorted;
        for (size_t n : appends)
            count += n;
        std::mt19937 random(11);
        std::uniform_real_distribution<double> value(-2, 12); // partly outside [0, 10]
        PlotPoints all;
        all.ResizePlaced(count);
        for (size_t i = 0; i < count; ++i)
            all.Place(i, value(random), value(random), i, int(random() % 3));
        all.CountGroups();
        PlotBins::HiddenGroups hidden{};
        hidden[1] = hideOne;
        const PlotAxes axes({10, 20, 10 + 180, 20 + 120}, {0, 10}, {0, 10});
        PlotBins whole;
        whole.Build(all, axes, hidden, 2);

        PlotPoints growing;
        growing.AddPointsOf(all, sorted, 0);
        PlotBins bins;
        bins.Build(growing, axes, hidden, 2);
        for (size_t n : appends) {
            growing.AddPointsOf(all, growing.Size() + n, 0);
            bins.Append(growing);
        }
        QCOMPARE(bins.SortedTo(), count);
        QCOMPARE(bins.BinnedCount(), whole.BinnedCount());
        std::vector<uint8_t> cells(size_t(axes.Width() * axes.Height())), wholeCells(cells.size());
        bins.TopGroups(growing, cells.data());
        whole.TopGroups(all, wholeCells.data());
        QVERIFY(cells == wholeCells);
        for (int row = -2; row < axes.Height() + 2; ++row)
            for (int column = -2; column < axes.Width() + 2; ++column)
                QCOMPARE(bins.TopAt(column, row), whole.TopAt(column, row));
        for (const CellRect rect : {CellRect{0, 0, 400, 400}, CellRect{40, 30, 90, 100}, CellRect{100, 60, 101, 61}})
            QCOMPARE(bins.RowsIn(growing, rect), whole.RowsIn(all, rect));
        std::uniform_real_distribution<double> pixel(0, 200);
        for (int i = 0; i < 500; ++i) {
            const double px = pixel(random), py = pixel(random);
            QCOMPARE(bins.Pick(px, py, 4), whole.Pick(px, py, 4));
        }
    }

    // All values equal: one pixel, inside a finite range; every row in it; picks find the last.
    void allEqual() {
        const MeasurementTable table = Loaded("PT,a,3,0,3\nPT,b,3,0,3\nPT,c,3,0,3\n");
        Plot plot(PointsOf(table, "X", {Field("Z")}));
        plot.Resize(300, 200);
        plot.FitAll();
        QCOMPARE(plot.Axes().X(), (AxisRange{2, 4}));
        const double px = plot.Axes().PixelX(3), py = plot.Axes().PixelY(3);
        QCOMPARE(plot.PickRow(px, py), std::optional<size_t>(11));
        RowSelection rows;
        rows.AddRange(9, 12);
        QCOMPARE(plot.RowsIn({int(px) - 1, int(py) - 1, int(px) + 2, int(py) + 2}), rows);
    }

    // Zooming keeps the value under the pointer and sorts the points again, so close points part.
    void zoomRebins() {
        const MeasurementTable table = Loaded("PT,a,5,0,5\nPT,b,5.001,0,5\n");
        Plot plot(PointsOf(table, "X", {Field("Z")}));
        plot.Resize(604, 268);
        plot.SetRanges({0, 10}, {0, 10});
        QCOMPARE(plot.Bins().PointsAt(200, 100).size(), size_t(2));
        const double px = plot.Axes().PixelX(5), py = plot.Axes().PixelY(5);
        for (int i = 0; i < 6; ++i)
            plot.ZoomAt(px, py, 0.25);
        QCOMPARE(plot.Axes().ValueX(px), 5.0);
        QCOMPARE(plot.PickRow(px + 0.5, py + 0.5), std::optional<size_t>(9));
        QVERIFY(plot.PickRow(plot.Axes().PixelX(5.001), py) == std::optional<size_t>(10));
        plot.Pan(-400, 0);
        QVERIFY(plot.Axes().X().low > 5);
        plot.FitAll();
        QCOMPARE(plot.Bins().BinnedCount(), size_t(2));
    }

    // What is drawn: ticks and titles, a marker per occupied pixel in its type's colour, the
    // selected rows' pixels highlighted, the current row framed, the legend with counts, the note.
    void drawing() {
        const MeasurementTable table = Loaded("PT,a,0,0,0\nCIR,b,10,0,10\nPT,c,5,0,x\nPT,d,5,0,5\n");
        Plot plot(PointsOf(table, "X", {Field("Z")}));
        plot.Resize(604, 268);
        plot.SetRanges({0, 10}, {0, 10});
        RowSelection selection;
        selection.Add(10); // the CIR
        selection.Add(11); // no point
        const std::vector<PlotOp> ops = plot.Draw(selection, 12);
        const QStringList texts = Ops(ops, PlotOpKind::Text);
        QVERIFY(texts.contains("Z"));
        QVERIFY(texts.contains("X"));
        QVERIFY(texts.contains("10"));
        QVERIFY(texts.contains("PT  2"));
        QVERIFY(texts.contains("CIR  1"));
        QVERIFY(texts.contains("10 values not numbers")); // 9 header lines and the "x"
        const auto markers = MarkersOf(ops, Plot::MarkerSize);
        QCOMPARE(markers.size(), size_t(3));
        QCOMPARE(markers[0].x, 471);
        QCOMPARE(markers[0].y, 24);
        QCOMPARE(markers[0].color, TypeGroupColor(3));
        const auto selected = MarkersOf(ops, 5);
        QCOMPARE(selected.size(), size_t(1));
        QCOMPARE(selected[0].x, 471);
        QCOMPARE(selected[0].y, 24);
        int frames = 0;
        for (const PlotOp& op : ops)
            if (op.kind == PlotOpKind::Frame && op.rect == CellRect{272 - 4, 124 - 4, 272 + 5, 124 + 5}) ++frames;
        QCOMPARE(frames, 1);
    }

    // Lines join consecutive rows of one Y column; many points in one pixel column keep only what
    // changes the picture.
    void lines() {
        std::string lines;
        for (int i = 0; i < 20000; ++i)
            lines += "PT,p,0,0," + std::to_string((i * 7919) % 1000) + "\n";
        const MeasurementTable table = Loaded(lines);
        Plot plot(PointsOf(table, "ROWNO", {Field("Z")}));
        plot.SetLines(true);
        plot.Resize(604, 268);
        plot.FitAll();
        size_t vertices = 0, paths = 0;
        float lowest = 1e9f, highest = -1e9f;
        for (const PlotOp& op : plot.Draw())
            if (op.kind == PlotOpKind::Polyline) {
                ++paths;
                vertices += op.path.size() / 2;
                for (size_t i = 1; i < op.path.size(); i += 2)
                    lowest = std::min(lowest, op.path[i]), highest = std::max(highest, op.path[i]);
            }
        QCOMPARE(paths, size_t(1));
        QVERIFY(vertices <= 4 * 401);
        QCOMPARE(lowest, float(plot.Axes().PixelY(999)));
        QCOMPARE(highest, float(plot.Axes().PixelY(0)));
    }

    void groupedCount() {
        QCOMPARE(GroupedCount(0), std::string("0"));
        QCOMPARE(GroupedCount(999), std::string("999"));
        QCOMPARE(GroupedCount(1234), std::string("1,234"));
        QCOMPARE(GroupedCount(10000000), std::string("10,000,000"));
    }
};

QTEST_APPLESS_MAIN(TestPlotCore)
#include "tst_plotcore.moc"
