/*
 * Tests how selected cell blocks become tab-separated text. SelectionText and SelectionTextPieces
 * read either a MeasurementTable loaded from a Windows-1252 report, optionally filtered, or
 * FakeCells, which serves fixed strings. ReadTabSeparated parses the output back as a spreadsheet
 * would, so quoting is checked by round trip. Other tests check that big text splits into pieces
 * that join to the whole, that TextProgress can cancel a run and counts its rows, and that
 * SelectedRowRuns turns blocks into row runs with column bit masks.
 */
#include "MeasurementTable.h"
#include "SelectionText.h"

#include <QTest>

using namespace kiv;

// Registered so QTest can carry a list of blocks in a data column.
Q_DECLARE_METATYPE(std::vector<kiv::CellBlock>)

namespace {

// Nine header lines with an empty one and a text block among them, then features; Windows-1252
// bytes: ä (E4), Ø (D8) and € (80).
const std::string_view Report = "PROG,Geh\xE4use \xD8"
                                "12\r\n"
                                "DATE,15.12.2026\r\n"
                                "\r\n"
                                "TXT,T1,,,,,,,,2\r\n"
                                "First remark, continued\r\n"
                                ",second remark\r\n"
                                "PT,P1,1.5,,3\r\n"
                                "CIR,K7,12.5,20,30\r\n"
                                "PT,P2,-4,5,6\r\n"
                                "CIR,K8,1,2,3,0,0,1,,4\r\n"
                                "PLN,E1,\x80"
                                "1,2\r\n"
                                "TOL,T1,0.1\r\n";

using Blocks = std::vector<CellBlock>;

// Cells as any data set may hold them, titled "C0", "C1", ...
class FakeCells final : public CellTexts {
  public:
    // Every inner vector is one row; all rows are expected to be as wide as the first.
    explicit FakeCells(std::vector<std::vector<std::string>> rows) : rows_(std::move(rows)) {}
    size_t RowCount() const override { return rows_.size(); }
    // The column count comes from the first row; with no rows there are no columns.
    int ColumnCount() const override { return rows_.empty() ? 0 : int(rows_.front().size()); }
    void AppendTitle(std::string& out, int column) const override {
        out += 'C';
        out += std::to_string(column);
    }
    // AppendValue reads the row last given here, so values only come out right after a seek to
    // each row.
    void SeekRow(size_t row) override { row_ = row; }
    void AppendValue(std::string& out, int column) const override { out += rows_[row_][size_t(column)]; }

  private:
    std::vector<std::vector<std::string>> rows_;
    size_t row_ = 0;
};

// A reader of tab-separated text as spreadsheets read a paste: a field that begins with a double
// quote runs to the next lone one, "" inside standing for one; tabs and line breaks in it are its own.
std::vector<std::vector<std::string>> ReadTabSeparated(std::string_view text) {
    // Fields collect characters until a tab or newline, and rows collect fields until a newline.
    std::vector<std::vector<std::string>> rows;
    std::vector<std::string> row;
    std::string field;
    size_t k = 0;
    while (k < text.size()) {
        // An opening quote starts a quoted run. A doubled quote yields one quote, and a lone quote
        // ends the run; for example "a""b" reads as a"b. Characters after the closing quote still
        // join the same field.
        if (text[k] == '"') {
            for (++k; k < text.size(); ++k) {
                if (text[k] != '"') {
                    field += text[k];
                } else if (k + 1 < text.size() && text[k + 1] == '"') {
                    field += '"';
                    ++k;
                } else {
                    ++k;
                    break;
                }
            }
            // The inner loop has already stepped past the closing quote, so the ++k below must be
            // skipped.
            continue;
        }
        if (text[k] == '\t' || text[k] == '\n') {
            row.push_back(std::exchange(field, {}));
            // Rows end only at '\n'; a '\r' outside quotes stays in the field, which is how
            // "cr\ronly" survives.
            if (text[k] == '\n') rows.push_back(std::exchange(row, {}));
        } else {
            field += text[k];
        }
        ++k;
    }
    return rows;
}

} // namespace

class TestSelectionText : public QObject {
    Q_OBJECT
  private slots:
    void text_data() {
        QTest::addColumn<QString>("filter");
        QTest::addColumn<Blocks>("blocks");
        QTest::addColumn<bool>("titles");
        QTest::addColumn<QString>("expected");
        const QString none;
        // A block is {first row, last row, first column, last column}, inclusive. Row 0, column 2
        // is the FEATNAME of the PROG line, and its Windows-1252 bytes come out as UTF-8.
        QTest::newRow("one cell, not ASCII") << none << Blocks{{0, 0, 2, 2}} << false << "Gehäuse Ø12\n";
        QTest::newRow("header rows from ROWNO")
            << none << Blocks{{0, 1, 0, 3}} << false << "1\tPROG\tGehäuse Ø12\t\n2\tDATE\t15.12.2026\t\n";
        // The empty third line still has its line number 3, with blank TYPE and FEATNAME.
        QTest::newRow("an empty line") << none << Blocks{{2, 2, 0, 2}} << false << "3\t\t\n";
        QTest::newRow("a text block") << none << Blocks{{3, 5, 1, 3}} << false
                                      << "TXT\tT1\t\nFirst remark\tcontinued\t\n  \tsecond remark\t\n";
        QTest::newRow("titles first") << none << Blocks{{6, 7, 1, 4}} << true
                                      << "TYPE\tFEATNAME\tX\tY\nPT\tP1\t1.5\t\nCIR\tK7\t12.5\t20\n";
        QTest::newRow("apart: every line has every selected column")
            << none << Blocks{{8, 8, 3, 3}, {6, 6, 1, 1}} << true << "TYPE\tX\nPT\t\n\t-4\n";
        QTest::newRow("overlapping blocks count once")
            << none << Blocks{{6, 7, 1, 2}, {7, 8, 2, 3}} << false << "PT\tP1\t\nCIR\tK7\t12.5\n\tP2\t-4\n";
        QTest::newRow("the euro sign") << none << Blocks{{10, 10, 3, 3}} << false << "€1\n";
        // Rows past the end and negative columns are clipped, leaving row 11 with columns 0 to 2.
        QTest::newRow("cut to the table") << none << Blocks{{11, 99, -5, 2}} << false << "12\tTOL\tT1\n";
        // With no row inside the table there is no text at all, not even the titles.
        QTest::newRow("beyond the rows") << none << Blocks{{50, 60, 0, 1}} << true << "";
        QTest::newRow("no selection") << none << Blocks{} << true << "";
        QTest::newRow("filtered: shown rows, their line numbers")
            << "CIR" << Blocks{{0, 1, 0, 2}} << false << "8\tCIR\tK7\n10\tCIR\tK8\n";
        // The PT lines have values up to Z (column 5), so columns 6 to 27, twenty-two cells, are
        // empty, each preceded by a tab.
        const QString emptyTail = QString(22, u'\t'); // i .. k2
        QTest::newRow("filtered: every shown row and column")
            << "PT" << Blocks{{0, 1, 0, 27}} << true
            << "ROWNO\tTYPE\tFEATNAME\tX\tY\tZ\ti\tj\tk\tATTR1\tVAR1\tVAR2\ti1\tj1\tk1\tORIENT\tTOLNAME\tLAYE"
               "R\t"
               "THICK\tZGS\tRAD\tTXTNAME\tMSTNAME\tFLANGERADIUS\tFLANGEHEIGHT\ti2\tj2\tk2\n"
               "7\tPT\tP1\t1.5\t\t3" +
                   emptyTail + "\n9\tPT\tP2\t-4\t5\t6" + emptyTail + "\n";
    }
    void text() {
        QFETCH(QString, filter);
        QFETCH(Blocks, blocks);
        QFETCH(bool, titles);
        QFETCH(QString, expected);
        MeasurementTable table;
        table.LoadFromBytes(ByteBuffer(Report));
        // The empty default filter leaves every line shown, as the unfiltered rows above rely on.
        table.SetFilter(filter.toStdString());
        QCOMPARE(QString::fromStdString(SelectionText(table, blocks, titles)), expected);
    }

    // What a spreadsheet reads back from a paste is what the cells hold, whatever they hold.
    void pastesBackAsTheValues() {
        // Values hold tabs, quotes, CRLF, lone CR and LF, empties and non-ASCII text.
        const std::vector<std::vector<std::string>> values = {
            {"plain", "", "with\ttab", "Bore \"A\""},
            {"line\r\nbreak", "\"", "cr\ronly", "lf\nonly"},
            {"", "", "", ""},
            {"\"quoted\"", "a\"\"b", "Gehäuse €", "\t"},
        };
        FakeCells cells(values);
        const std::string text = SelectionText(cells, Blocks{{0, 3, 0, 3}}, true);
        std::vector<std::vector<std::string>> expected = {{"C0", "C1", "C2", "C3"}};
        expected.insert(expected.end(), values.begin(), values.end());
        // Parsing the text back must give the titles and then every value exactly.
        QCOMPARE(ReadTabSeparated(text), expected);
        // Plain and empty values go out bare. A value with a tab or quote is wrapped in quotes,
        // and inner quotes are doubled.
        QVERIFY(text.starts_with("C0\tC1\tC2\tC3\nplain\t\t\"with\ttab\"\t\"Bore \"\"A\"\"\"\n"));
    }

    // Through the table: a feature name in quotes and a text-block line holding a tab.
    void quotesTableValues() {
        MeasurementTable table;
        // The text-block line "see\tthere" keeps its tab as part of one value.
        table.LoadFromBytes(ByteBuffer(std::string_view("CIR,Bore \"A\",1\nTXT,T,,,,,,,,1\nsee\tthere\n")));
        QCOMPARE(QString::fromStdString(SelectionText(table, Blocks{{0, 2, 1, 2}}, false)),
                 QStringLiteral("CIR\t\"Bore \"\"A\"\"\"\nTXT\tT\n\"see\tthere\"\t\n"));
    }

    // A big text comes in pieces that join to the same text, none much above the piece size.
    void piecesJoinToTheText() {
        // Each row becomes 20 + 1 + 4 + 1 + 7 + 1 = 34 bytes, since "q" with its quotes is written
        // as seven characters. That makes about 10 MB of text, enough for several pieces.
        std::vector<std::vector<std::string>> values(300000, {std::string(20, 'x'), "12.5", "\"q\""});
        FakeCells cells(values);
        // Block bounds are inclusive, so the last row is size() - 1.
        const Blocks all{{0, values.size() - 1, 0, 2}};
        const std::vector<std::string> pieces = SelectionTextPieces(cells, all, true);
        QVERIFY(pieces.size() > 1);
        std::string joined;
        for (const std::string& piece : pieces) {
            // A piece may run up to 64 KiB past TextPieceBytes.
            QVERIFY(piece.size() <= TextPieceBytes + 64 * 1024);
            joined += piece;
        }
        QCOMPARE(joined, SelectionText(cells, all, true));
        // One line of titles plus one per value row.
        QCOMPARE(ReadTabSeparated(joined).size(), values.size() + 1);
    }

    void stopsWhenAsked() {
        std::vector<std::vector<std::string>> values(20000, {"a", "b"});
        FakeCells cells(values);
        TextProgress progress;
        // Cancellation requested before the call makes SelectionTextPieces throw TextCancelled.
        progress.cancelRequested = true;
        QVERIFY_THROWS_EXCEPTION(
            TextCancelled,
            SelectionTextPieces(cells, Blocks{{0, values.size() - 1, 0, 1}}, false, &progress));
        TextProgress watched;
        SelectionTextPieces(cells, Blocks{{0, values.size() - 1, 0, 1}}, false, &watched);
        // rowsTotal and rowsDone are atomics; after a full run both equal the 20000 rows.
        QCOMPARE(watched.rowsTotal.load(), values.size());
        QCOMPARE(watched.rowsDone.load(), values.size());
    }

    void runs_data() {
        QTest::addColumn<Blocks>("blocks");
        // Each run is written as first-last:columns, with columns as a hex bit mask.
        QTest::addColumn<QString>("expected"); // first-last:columns in hex
        QTest::newRow("touching blocks of the same columns are one run")
            << Blocks{{0, 4, 1, 2}, {5, 9, 1, 2}} << "0-9:6";
        QTest::newRow("a gap stays a gap") << Blocks{{0, 1, 0, 0}, {3, 3, 0, 0}} << "0-1:1 3-3:1";
        // Rows 0-2 have only columns 0 and 1 (3); rows 3-5 have columns 0 to 2 (7); rows 6-8 have
        // columns 1 and 2 (6).
        QTest::newRow("overlap splits by columns")
            << Blocks{{0, 5, 0, 1}, {3, 8, 1, 2}} << "0-2:3 3-5:7 6-8:6";
        // The inner block adds no column to rows 2-4, so rows 0-9 stay one run with mask f.
        QTest::newRow("a block inside another") << Blocks{{0, 9, 0, 3}, {2, 4, 1, 2}} << "0-9:f";
        // One block ends before its first row and the other before its first column; both select
        // nothing.
        QTest::newRow("empty blocks") << Blocks{{5, 4, 0, 1}, {0, 1, 3, 2}} << "";
        // Columns 62 to 70 yield only bits 62 and 63 in the mask.
        QTest::newRow("columns 63 and on") << Blocks{{0, 0, 62, 70}} << "0-0:c000000000000000";
    }
    void runs() {
        QFETCH(Blocks, blocks);
        QFETCH(QString, expected);
        QStringList seen;
        for (const RowRun& run : SelectedRowRuns(blocks))
            seen << QStringLiteral("%1-%2:%3").arg(run.first).arg(run.last).arg(run.columns, 0, 16);
        QCOMPARE(seen.join(' '), expected);
    }
};

QTEST_APPLESS_MAIN(TestSelectionText)
#include "tst_selectiontext.moc"
