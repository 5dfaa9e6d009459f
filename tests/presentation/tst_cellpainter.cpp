/*
 * Tests for the cell painter, checked against exact drawing output. Paint loads a text into a
 * MeasurementTable and finds a row by its line number. It then runs PaintCell with a fixed-width
 * measurer and turns the resulting draw ops into text lines, so each case compares plain strings
 * such as "fill 100 20 180 38 #4b5a62". Other cases cover body cells, header rows whose boxes span
 * columns, a cell with no record, colours resolved through the style, the white-or-black text
 * choice, and which texts count as numbers.
 */
#include "CellPainter.h"
#include "Color.h"
#include "MeasurementTable.h"
#include "NumberText.h"
#include "TextForm.h"
#include "VisualStyleTable.h"

#include <QTest>

using namespace kiv;

namespace {

// Every character measures 7 pixels, so a value of n characters is 7n wide. For example "10" is 14
// wide and, right-aligned in a cell ending at 180, starts at 180 - 14 - 3 = 163.
constexpr int CharWidth = 7;

// Nine lines of no keyword, so that the next line is line 10.
const QString Filler = QStringLiteral("a\nb\nc\nd\ne\nf\ng\nh\ni\n");
// One CIR record with a value in each of the fields from column 2 to column 27, so bodyCell can
// check every column of the same row one by one.
const QString CirLine = QStringLiteral("CIR,C1,1.5,-2,+3,0,0,1,A1,5.5,6,0,0,1,O,T1,L,2,Z1,4,TX,MS,7,8,0,1,0");

// Paint and the contrast checks use this style's colours by default; its base fill #4b5a62 appears
// throughout the expectations.
StyleColors SlateGray() {
    return YornSlateGray().PaintColors();
}

// Renders each op through DrawOpLine so that a failing QCOMPARE shows readable lines rather than
// structs.
QStringList Lines(const DrawOpList& ops) {
    QStringList lines;
    for (const DrawOp& op : ops)
        lines << QString::fromStdString(DrawOpLine(op));
    return lines;
}

// Expects exactly four comma-separated integers in left, top, right, bottom order, with no check
// on the count. "100,20,180,38" is the fill "100 20 180 38".
CellRect ParseRect(const QString& text) {
    const QStringList parts = text.split(',');
    return {parts[0].toInt(), parts[1].toInt(), parts[2].toInt(), parts[3].toInt()};
}

} // namespace

// QTest runs each private slot, and each xxx_data slot fills the rows for the slot of the same
// name.
class TestCellPainter : public QObject {
    Q_OBJECT

  private:
    // Runs the rule for the row with that line number in the table of the file text.
    static QStringList Paint(const QString& file, int rowNo, int column, const QString& rect, int leftCol = 0,
                             bool indicator = false, const QString& filter = {},
                             const StyleColors& style = SlateGray()) {
        // The filter is set before the bytes are loaded, so the table is built with it already
        // applied.
        MeasurementTable table;
        table.SetFilter(filter.toStdString());
        // toLatin1 gives one byte per character, which matches the ASCII test texts.
        table.LoadFromBytes(ByteBuffer(file.toLatin1().toStdString()));
        // A row that cannot be found means the test table itself is wrong, so the whole run stops
        // instead of failing a single case.
        if (!table.Locate(rowNo)) qFatal("no row %d", rowNo);
        const FixedWidthMeasurer measurer(CharWidth);
        PaintContext context;
        context.grid.indicator = indicator;
        context.grid.leftCol = leftCol;
        // Header bands stretch to this width, as in "fill 61 20 834 38".
        context.grid.clientWidth = 834;
        context.style = style;
        context.measurer = &measurer;
        CellInput cell;
        // Locate has moved the table to the row, and RecNo is its current position.
        cell.row = table.Record(table.RecNo());
        cell.rect = ParseRect(rect);
        cell.column = column;
        DrawOpList ops;
        PaintCell(context, cell, ops);
        return Lines(ops);
    }

  private slots:
    // Rows from line 10 on, cell rectangle 100,20,180,38 (numbers end at x = 177).
    void bodyCell_data() {
        QTest::addColumn<QString>("file");
        QTest::addColumn<int>("rowNo");
        QTest::addColumn<int>("column");
        QTest::addColumn<QStringList>("expected");
        const QString cir = Filler + CirLine;
        const QString base = "#4b5a62";
        // Each expectation fills the whole cell first. A text op follows only when text is given;
        // an empty cell draws only its fill.
        auto add = [](const char* name, const QString& file, int rowNo, int column, const QString& fill,
                      const QString& text) {
            QStringList expected{"fill 100 20 180 38 " + fill};
            if (!text.isEmpty()) expected << text;
            QTest::newRow(name) << file << rowNo << column << expected;
        };
        // Left-aligned text starts 3 pixels inside the cell at x = 103, and every text line sits
        // at y = 23, which is 3 below the top edge of 20.
        add("CIR ROWNO", cir, 10, 0, base, "text 163 23 #ffffff 10");
        add("CIR TYPE", cir, 10, 1, base, "text 103 23 #ffffff CIR");
        // The text colour follows the fill. #008000 has 299*0 + 587*128 + 114*0 = 75136, which is
        // below 127500, so the text is white. #679d76 gives 136408, so the text is black.
        add("CIR FEATNAME", cir, 10, 2, "#008000", "text 103 23 #ffffff C1");
        // "1.5" is three characters: 180 - 21 - 3 = 156.
        add("CIR X", cir, 10, 3, "#3ba643", "text 156 23 #ffffff 1.5");
        add("CIR Y", cir, 10, 4, "#3ba643", "text 163 23 #ffffff -2");
        add("CIR Z", cir, 10, 5, "#3ba643", "text 163 23 #ffffff +3");
        add("CIR i", cir, 10, 6, "#679d76", "text 170 23 #000000 0");
        add("CIR j", cir, 10, 7, "#679d76", "text 170 23 #000000 0");
        add("CIR k", cir, 10, 8, "#679d76", "text 170 23 #000000 1");
        add("CIR ATTR1", cir, 10, 9, base, "text 103 23 #ffffff A1");
        add("CIR VAR1", cir, 10, 10, "#3ba643", "text 156 23 #ffffff 5.5");
        add("CIR VAR2", cir, 10, 11, "#3ba643", "text 170 23 #ffffff 6");
        add("CIR i1", cir, 10, 12, base, "text 170 23 #ffffff 0");
        add("CIR j1", cir, 10, 13, base, "text 170 23 #ffffff 0");
        add("CIR k1", cir, 10, 14, base, "text 170 23 #ffffff 1");
        add("CIR ORIENT", cir, 10, 15, "#679d76", "text 103 23 #000000 O");
        add("CIR TOLNAME", cir, 10, 16, "#c0c000", "text 103 23 #000000 T1");
        add("CIR LAYER", cir, 10, 17, "#679d76", "text 103 23 #000000 L");
        add("CIR THICK", cir, 10, 18, "#679d76", "text 170 23 #000000 2");
        add("CIR ZGS", cir, 10, 19, "#679d76", "text 103 23 #000000 Z1");
        add("CIR RAD", cir, 10, 20, base, "text 170 23 #ffffff 4");
        add("CIR TXTNAME", cir, 10, 21, "#8cb3d4", "text 103 23 #000000 TX");
        add("CIR MSTNAME", cir, 10, 22, "#dfc3c3", "text 103 23 #000000 MS");
        add("CIR FLANGERADIUS", cir, 10, 23, "#679d76", "text 170 23 #000000 7");
        add("CIR FLANGEHEIGHT", cir, 10, 24, "#679d76", "text 170 23 #000000 8");
        add("CIR i2", cir, 10, 25, "#679d76", "text 170 23 #000000 0");
        add("CIR j2", cir, 10, 26, "#679d76", "text 170 23 #000000 1");
        add("CIR k2", cir, 10, 27, "#679d76", "text 170 23 #000000 0");
        add("CIR-C FEATNAME", Filler + "CIR-C,C1,1", 10, 2, "#008000", "text 103 23 #ffffff C1");
        add("CIR empty VAR2", Filler + "CIR,C1,1,2,3,0,0,1,,5.5,,0", 10, 11, base, {});
        add("CIR empty ATTR1", Filler + "CIR,C1,1,2,3,0,0,1,,5.5,,0", 10, 9, base, {});
        // 15 characters are 105 pixels wide, so x = 180 - 105 - 3 = 72. The text starts left of
        // the cell edge at 100 instead of being cut or left-aligned.
        add("number wider than the cell", Filler + "PT,P1,123456789012345", 10, 3, "#3ba643",
            "text 72 23 #ffffff 123456789012345");

        // OPR's coloured columns differ from CIR's; an empty X stays base and draws no text.
        const QString opr = Filler + "OPR,O1,,,5,,,,,,,,,,,,,,,,,,,,,,x";
        add("OPR ROWNO", opr, 10, 0, base, "text 163 23 #ffffff 10");
        add("OPR TYPE", opr, 10, 1, base, "text 103 23 #ffffff OPR");
        add("OPR FEATNAME", opr, 10, 2, "#679d76", "text 103 23 #000000 O1");
        add("OPR X empty", opr, 10, 3, base, {});
        add("OPR Z", opr, 10, 5, "#679d76", "text 170 23 #000000 5");
        // "x" is not a number, so it is left-aligned even in a coloured column.
        add("OPR k2", opr, 10, 27, "#679d76", "text 103 23 #000000 x");
        add("OPR-C TYPE", Filler + "OPR-C,O1,,,5", 10, 1, base, "text 103 23 #ffffff OPR-C");
        // OPR-C takes #8080a0 where OPR takes #679d76.
        add("OPR-C FEATNAME", Filler + "OPR-C,O1,,,5", 10, 2, "#8080a0", "text 103 23 #000000 O1");
        add("OPR-C Z", Filler + "OPR-C,O1,,,5", 10, 5, "#8080a0", "text 170 23 #000000 5");

        const QString mst = Filler + "MST,M1,,,abc,,,,,,,,,,,,,,,,,,,,,,9";
        add("MST TYPE", mst, 10, 1, base, "text 103 23 #ffffff MST");
        add("MST FEATNAME", mst, 10, 2, "#dfc3c3", "text 103 23 #000000 M1");
        // A non-number such as "abc" is still coloured, only left-aligned.
        add("MST Z", mst, 10, 5, "#dfc3c3", "text 103 23 #000000 abc");
        add("MST k2", mst, 10, 27, "#dfc3c3", "text 170 23 #000000 9");
        // The record type MST-C is painted like MST, unlike the other -C types above.
        add("MST-C has the MST record type", Filler + "MST-C,M1", 10, 2, "#dfc3c3", "text 103 23 #000000 M1");

        // A text block of four lines after its TXT record.
        const QString txt = Filler + "TXT,T1,,,,,,,,4\n  ,two spaces\nnote,TXT,more\nPT,P1,1\n,empty type";
        add("TXT TYPE", txt, 10, 1, base, "text 103 23 #ffffff TXT");
        add("TXT FEATNAME", txt, 10, 2, "#8cb3d4", "text 103 23 #000000 T1");
        add("TXT VAR1", txt, 10, 10, "#8cb3d4", "text 170 23 #000000 4");
        add("TXT ROWNO", txt, 10, 0, base, "text 163 23 #ffffff 10");
        // A continuation line's TYPE cell shows two blanks in the block colour.
        add("continuation two spaces TYPE", txt, 11, 1, "#8cb3d4", "text 103 23 #000000   ");
        add("continuation two spaces value", txt, 11, 2, "#8cb3d4", "text 103 23 #000000 two spaces");
        add("continuation non-keyword TYPE", txt, 12, 1, "#8cb3d4", "text 103 23 #000000 note");
        // "TXT" inside a continuation line's value is painted with the base colours, not the
        // block's.
        add("continuation value TXT", txt, 12, 2, base, "text 103 23 #ffffff TXT");
        add("continuation value after TXT", txt, 12, 3, "#8cb3d4", "text 103 23 #000000 more");
        // A keyword line within the block's four lines is painted as that record type (PT here),
        // not as part of the block.
        add("continuation keyword is a feature", txt, 13, 2, "#008000", "text 103 23 #ffffff P1");
        add("continuation keyword X", txt, 13, 3, "#3ba643", "text 170 23 #ffffff 1");
        add("continuation of an empty first value", txt, 14, 2, "#8cb3d4", "text 103 23 #000000 empty type");

        // Only some columns of TOL are coloured. VAR1 stays base even though it holds 9, and TOL-C
        // moves to #8080a0.
        const QString tol = Filler + "TOL,T1,1,,,,,,,9\nTOL-C,T1,1,,,,,,,9\nTG,G1,,,,,,,,,,,,,,,,,,,,,,,,,7";
        add("TOL FEATNAME", tol, 10, 2, "#c0c000", "text 103 23 #000000 T1");
        add("TOL X", tol, 10, 3, "#c0c000", "text 170 23 #000000 1");
        add("TOL VAR1 not relevant", tol, 10, 10, base, "text 170 23 #ffffff 9");
        add("TOL-C FEATNAME", tol, 11, 2, "#8080a0", "text 103 23 #000000 T1");
        add("TOL-C X", tol, 11, 3, "#8080a0", "text 170 23 #000000 1");
        add("TOL-C VAR1 not relevant", tol, 11, 10, base, "text 170 23 #ffffff 9");
        add("TG k2", tol, 12, 27, "#c0c000", "text 170 23 #000000 7");

        // FOO is no keyword, so all its columns stay base. END colours only X, and the line with
        // an empty TYPE is #41474f across every column, its row number included.
        const QString other = Filler + "FOO,F1,1,2\nEND,E1,1,2\n,A,1";
        add("no keyword TYPE", other, 10, 1, base, "text 103 23 #ffffff FOO");
        add("no keyword FEATNAME", other, 10, 2, base, "text 103 23 #ffffff F1");
        add("no keyword X", other, 10, 3, base, "text 170 23 #ffffff 1");
        add("END X", other, 11, 3, "#8080a0", "text 170 23 #000000 1");
        add("END Y", other, 11, 4, base, "text 170 23 #ffffff 2");
        add("empty TYPE ROWNO", other, 12, 0, "#41474f", "text 163 23 #ffffff 12");
        add("empty TYPE cell", other, 12, 1, "#41474f", {});
        add("empty TYPE FEATNAME", other, 12, 2, "#41474f", "text 103 23 #ffffff A");
        add("empty TYPE X", other, 12, 3, "#41474f", "text 170 23 #ffffff 1");

        // Right-aligned (x = 180 - 7 * length - 3) only when the value is a number.
        const QString numbers = Filler + "X1,12.5,-3,+4,1E5, 7 ,.,12.5 mm,word,-9999999999,-9.999999999E9";
        add("number 12.5", numbers, 10, 2, base, "text 149 23 #ffffff 12.5");
        add("number -3", numbers, 10, 3, base, "text 163 23 #ffffff -3");
        add("number +4", numbers, 10, 4, base, "text 163 23 #ffffff +4");
        add("number 1E5", numbers, 10, 5, base, "text 156 23 #ffffff 1E5");
        add("number trimmed 7", numbers, 10, 6, base, "text 170 23 #ffffff 7");
        add("number lone point", numbers, 10, 7, base, "text 170 23 #ffffff .");
        add("no number 12.5 mm", numbers, 10, 8, base, "text 103 23 #ffffff 12.5 mm");
        add("no number word", numbers, 10, 9, base, "text 103 23 #ffffff word");
        add("no number the default", numbers, 10, 10, base, "text 103 23 #ffffff -9999999999");
        add("no number the default as exponent", numbers, 10, 11, base, "text 103 23 #ffffff -9.999999999E9");
    }
    // All body cases use the same rectangle, so only the table row and the column vary.
    void bodyCell() {
        QFETCH(QString, file);
        QFETCH(int, rowNo);
        QFETCH(int, column);
        QFETCH(QStringList, expected);
        QCOMPARE(Paint(file, rowNo, column, "100,20,180,38"), expected);
    }

    // The first nine lines run across the row; widths 60, 150, 175, then 80; client width 834.
    void headerRow_data() {
        // Column rectangles: column 0 runs 0..60, column 1 61..211, column 2 212..387, column 3
        // 388..468, and column 4 469..549, each next one starting one pixel past the last edge.
        QTest::addColumn<QString>("file");
        QTest::addColumn<int>("rowNo");
        QTest::addColumn<int>("column");
        QTest::addColumn<QString>("rect");
        QTest::addColumn<int>("leftCol");
        QTest::addColumn<bool>("indicator");
        QTest::addColumn<QString>("filter");
        QTest::addColumn<QStringList>("expected");
        const QString head = "AB,CD,EF\n"
                             "a very long header value,,,X\n"
                             "a very long header value,CD\n"
                             "AB,,EF,GH\n"
                             "H5\nH6\nH7\nH8\nAB,CD\nAB,CD\n";
        const QString box = "#a067a0";
        // Painting column 1 of a header line draws the band to the client width, then the box for
        // column 1.
        QTest::newRow("column 1: band and first box")
            << head << 1 << 1 << "61,20,211,38" << 0 << false << QString()
            << QStringList{"fill 61 20 834 38 #4b5a62", "fill 61 20 211 38 " + box, "text 64 23 #ffffff AB"};
        // A later column's cell repaints the boxes of the earlier header values in the same line,
        // each with text 3 pixels inside.
        QTest::newRow("column 3: boxes at 61, 212, 388")
            << head << 1 << 3 << "388,20,468,38" << 0 << false << QString()
            << QStringList{"fill 61 20 211 38 " + box,  "text 64 23 #ffffff AB",
                           "fill 212 20 387 38 " + box, "text 215 23 #ffffff CD",
                           "fill 388 20 468 38 " + box, "text 391 23 #ffffff EF"};
        // Column 0 is painted as in a body row: "1" at 60 - 7 - 3 = 50.
        QTest::newRow("column 0 as any row")
            << head << 1 << 0 << "0,20,60,38" << 0 << false << QString()
            << QStringList{"fill 0 20 60 38 #4b5a62", "text 50 23 #ffffff 1"};
        // Columns 2 and 3 are empty, so the 24-character value gets a box 24*7 + 6 = 174 wide,
        // 61..235, reaching past its own column.
        QTest::newRow("overflow into empty columns")
            << head << 2 << 3 << "388,20,468,38" << 0 << false << QString()
            << QStringList{"fill 61 20 235 38 " + box, "text 64 23 #ffffff a very long header value"};
        QTest::newRow("box after empty columns")
            << head << 2 << 4 << "469,20,549,38" << 0 << false << QString()
            << QStringList{"fill 61 20 235 38 " + box, "text 64 23 #ffffff a very long header value",
                           "fill 469 20 549 38 " + box, "text 472 23 #ffffff X"};
        // The overflowing box is drawn first and the box for CD is drawn over it at 212.
        QTest::newRow("later box covers the overflow")
            << head << 3 << 2 << "212,20,387,38" << 0 << false << QString()
            << QStringList{"fill 61 20 235 38 " + box, "text 64 23 #ffffff a very long header value",
                           "fill 212 20 387 38 " + box, "text 215 23 #ffffff CD"};
        // Empty column 2 adds no box, so only AB and EF are drawn.
        QTest::newRow("empty column 2 in between")
            << head << 4 << 3 << "388,20,468,38" << 0 << false << QString()
            << QStringList{"fill 61 20 211 38 " + box, "text 64 23 #ffffff AB", "fill 388 20 468 38 " + box,
                           "text 391 23 #ffffff EF"};
        QTest::newRow("first visible column 1: no band")
            << head << 1 << 2 << "151,20,326,38" << 1 << false << QString()
            << QStringList{"fill 0 20 150 38 " + box, "text 3 23 #ffffff AB", "fill 151 20 326 38 " + box,
                           "text 154 23 #ffffff CD"};
        QTest::newRow("columns 0 and 1 scrolled out: band")
            << head << 1 << 3 << "176,20,256,38" << 2 << false << QString()
            << QStringList{"fill 0 20 834 38 #4b5a62", "fill 0 20 175 38 " + box, "text 3 23 #ffffff CD",
                           "fill 176 20 256 38 " + box, "text 179 23 #ffffff EF"};
        // With the indicator, the boxes and band start at x = 15.
        QTest::newRow("indicator, first visible column 3 at X0")
            << head << 4 << 4 << "96,20,176,38" << 4 << true << QString()
            << QStringList{"fill 15 20 834 38 #4b5a62", "fill 15 20 95 38 " + box, "text 18 23 #ffffff EF",
                           "fill 96 20 176 38 " + box, "text 99 23 #ffffff GH"};
        QTest::newRow("indicator, not scrolled")
            << head << 1 << 1 << "76,20,226,38" << 1 << true << QString()
            << QStringList{"fill 76 20 834 38 #4b5a62", "fill 76 20 226 38 " + box, "text 79 23 #ffffff AB"};
        QTest::newRow("line 9 is a header row")
            << head << 9 << 2 << "212,20,387,38" << 0 << false << QString()
            << QStringList{"fill 61 20 211 38 " + box, "text 64 23 #ffffff AB", "fill 212 20 387 38 " + box,
                           "text 215 23 #ffffff CD"};
        QTest::newRow("line 10 is not")
            << head << 10 << 2 << "212,20,387,38" << 0 << false << QString()
            << QStringList{"fill 212 20 387 38 #4b5a62", "text 215 23 #ffffff CD"};
        // A header line with an empty TYPE draws only a band in #41474f, with no boxes or text.
        QTest::newRow("empty TYPE: panel band") << QString("\nx\n") << 1 << 1 << "61,20,211,38" << 0 << false
                                                << QString() << QStringList{"fill 61 20 834 38 #41474f"};
        const QString mixed = "FOO,x\nBAR\nPT,P1,1\n\n\n\n\n\n\n\nPT,P2,2\n";
        QTest::newRow("filtered: a matching header line keeps its layout")
            << mixed << 3 << 3 << "388,20,468,38" << 0 << false << QString("PT")
            << QStringList{"fill 61 20 211 38 " + box,  "text 64 23 #ffffff PT",
                           "fill 212 20 387 38 " + box, "text 215 23 #ffffff P1",
                           "fill 388 20 468 38 " + box, "text 391 23 #ffffff 1"};
        QTest::newRow("filtered: a later matching line does not")
            << mixed << 11 << 3 << "388,20,468,38" << 0 << false << QString("PT")
            << QStringList{"fill 388 20 468 38 #3ba643", "text 458 23 #ffffff 2"};
    }
    void headerRow() {
        QFETCH(QString, file);
        QFETCH(int, rowNo);
        QFETCH(int, column);
        QFETCH(QString, rect);
        QFETCH(int, leftCol);
        QFETCH(bool, indicator);
        QFETCH(QString, filter);
        QFETCH(QStringList, expected);
        QCOMPARE(Paint(file, rowNo, column, rect, leftCol, indicator, filter), expected);
    }

    // CellInput is left without a row, so PaintCell emits the single "default" op.
    void noRecordIsLeftToTheGrid() {
        const FixedWidthMeasurer measurer(CharWidth);
        PaintContext context;
        context.style = SlateGray();
        context.measurer = &measurer;
        CellInput cell;
        cell.rect = {0, 20, 60, 38};
        DrawOpList ops;
        PaintCell(context, cell, ops);
        QCOMPARE(Lines(ops), QStringList{"default"});
        PaintCell(context, cell, ops); // the list is cleared, not appended to
        QCOMPARE(Lines(ops), QStringList{"default"});
    }

    // The grid colour 0xFF000005 resolves to systemColors[5] (200,200,200 = #c8c8c8), which is
    // light, so F1 is black. The row number takes systemColors[19], #010203.
    void systemColoursResolveThroughTheStyle() {
        StyleColors style = SlateGray();
        style.scGrid = 0xFF000005;                        // a system colour as the grid colour
        style.systemColors[5] = MakeColor(200, 200, 200); // light: black text
        style.systemColors[19] = MakeColor(1, 2, 3);      // the line-number colour
        const QString file = Filler + "FOO,F1";
        QCOMPARE(Paint(file, 10, 2, "100,20,180,38", 0, false, {}, style),
                 (QStringList{"fill 100 20 180 38 #c8c8c8", "text 103 23 #000000 F1"}));
        QCOMPARE(Paint(file, 10, 0, "100,20,180,38", 0, false, {}, style),
                 (QStringList{"fill 100 20 180 38 #c8c8c8", "text 163 23 #010203 10"}));
    }

    // 218,58,248 weights to 65182 + 34046 + 28272 = 127500 exactly and still gives white. Grey 127
    // (127000) is white and grey 128 (128000) is black, so white holds up to and including 127500.
    void contrastTextColor_data() {
        QTest::addColumn<uint>("color");
        QTest::addColumn<uint>("expected");
        QTest::newRow("218,58,248 on the boundary") << uint(MakeColor(218, 58, 248)) << uint(clWhite);
        QTest::newRow("grey 127") << uint(0x007F7F7F) << uint(clWhite);
        QTest::newRow("grey 128") << uint(0x00808080) << uint(clBlack);
        QTest::newRow("HeaderBoxColor") << uint(HeaderBoxColor) << uint(clWhite);
        QTest::newRow("RelevantOtherColor") << uint(RelevantOtherColor) << uint(clBlack);
        // This constant resolves through the style, and SlateGray's entry 19 is white, which needs
        // black text.
        QTest::newRow("system colour 19 (white)") << uint(clInactiveCaptionText) << uint(clBlack);
    }
    void contrastTextColor() {
        QFETCH(uint, color);
        QFETCH(uint, expected);
        QCOMPARE(uint(ContrastTextColor(color, SlateGray())), expected);
    }

    // Walks all 16,777,216 colours and checks each one whose weighted sum is exactly 127500; there
    // are 114 of them.
    void boundaryColoursAllGiveWhite() {
        int onBoundary = 0;
        for (int r = 0; r < 256; ++r)
            for (int g = 0; g < 256; ++g)
                for (int b = 0; b < 256; ++b)
                    if (299 * r + 587 * g + 114 * b == 127500) {
                        ++onBoundary;
                        QCOMPARE(ContrastTextColor(MakeColor(r, g, b), SlateGray()), clWhite);
                    }
        QCOMPARE(onBoundary, 114);
    }

    // Accepted: optional spaces around, one sign, digits with at most one point, and an exponent
    // letter even without digits. The -9999999999 value in any form, overflow, tabs, inner spaces,
    // commas, hex, INF and NaN are refused.
    void numberTest_data() {
        QTest::addColumn<QString>("text");
        QTest::addColumn<bool>("isNumber");
        QTest::addColumn<double>("value");
        QTest::newRow("12.5") << "12.5" << true << 12.5;
        QTest::newRow("-3") << "-3" << true << -3.0;
        QTest::newRow("+4") << "+4" << true << 4.0;
        QTest::newRow("1E5") << "1E5" << true << 1e5;
        QTest::newRow("1e-2") << "1e-2" << true << 0.01;
        QTest::newRow("spaces around") << "  7  " << true << 7.0;
        QTest::newRow("lone point") << "." << true << 0.0;
        QTest::newRow("signed point") << "-." << true << 0.0;
        QTest::newRow("point then digits") << ".5" << true << 0.5;
        QTest::newRow("digits then point") << "5." << true << 5.0;
        QTest::newRow("exponent without digits") << "2E" << true << 2.0;
        QTest::newRow("exponent sign without digits") << "2e+" << true << 2.0;
        QTest::newRow("largest double") << "1.7976931348623157E308" << true << 1.7976931348623157e308;
        // 1E-400 underflows to 0 and is still accepted; only overflow is refused.
        QTest::newRow("underflow") << "1E-400" << true << 0.0;
        QTest::newRow("long zero mantissa")
            << "0.00000000000000000000000000000000000000001E10" << true << 1e-31;
        QTest::newRow("near the default") << "-9999999998" << true << -9999999998.0;
        QTest::newRow("default") << "-9999999999" << false << 0.0;
        QTest::newRow("default as exponent") << "-9.999999999E9" << false << 0.0;
        QTest::newRow("overflow") << "1E309" << false << 0.0;
        QTest::newRow("overflow by digits") << QString(400, '9') << false << 0.0;
        QTest::newRow("huge exponent") << "1E99999999999999999999" << false << 0.0;
        QTest::newRow("comma decimal") << "1,5" << false << 0.0;
        QTest::newRow("unit after number") << "12.5 mm" << false << 0.0;
        QTest::newRow("empty") << "" << false << 0.0;
        QTest::newRow("spaces only") << "   " << false << 0.0;
        QTest::newRow("sign only") << "-" << false << 0.0;
        QTest::newRow("exponent only") << "E5" << false << 0.0;
        QTest::newRow("point exponent") << ".E5" << true << 0.0;
        QTest::newRow("two points") << "1.2.3" << false << 0.0;
        QTest::newRow("tab before") << "\t7" << false << 0.0;
        QTest::newRow("space inside") << "1 000" << false << 0.0;
        QTest::newRow("thousands separator") << "1,000.5" << false << 0.0;
        QTest::newRow("hex") << "0x10" << false << 0.0;
        QTest::newRow("inf") << "INF" << false << 0.0;
        QTest::newRow("nan") << "nan" << false << 0.0;
        QTest::newRow("sign twice") << "+-1" << false << 0.0;
        QTest::newRow("word") << "abc" << false << 0.0;
    }
    void numberTest() {
        QFETCH(QString, text);
        QFETCH(bool, isNumber);
        QFETCH(double, value);
        // toStdString gives UTF-8 bytes, which are ASCII for every case here.
        const std::string bytes = text.toStdString();
        QCOMPARE(IsNumberText(bytes), isNumber);
        // The default of -1 is used only for texts IsNumberText refuses, so accepted cases must
        // never return it; "-" and "-." show why -1 cannot appear as a parsed value here.
        if (isNumber) QCOMPARE(StrToFloatDef(bytes, -1), value);
    }
};

// A main without a QApplication object. The moc include is needed because the Q_OBJECT class is
// declared in this .cpp file.
QTEST_APPLESS_MAIN(TestCellPainter)
#include "tst_cellpainter.moc"
