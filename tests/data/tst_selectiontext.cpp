#include "MeasurementTable.h"
#include "SelectionText.h"

#include <QTest>

using namespace kiv;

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
        QTest::newRow("one cell, not ASCII") << none << Blocks{{0, 0, 2, 2}} << false << "Gehäuse Ø12\n";
        QTest::newRow("header rows from ROWNO")
            << none << Blocks{{0, 1, 0, 3}} << false << "1\tPROG\tGehäuse Ø12\t\n2\tDATE\t15.12.2026\t\n";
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
        QTest::newRow("cut to the table") << none << Blocks{{11, 99, -5, 2}} << false << "12\tTOL\tT1\n";
        QTest::newRow("beyond the rows") << none << Blocks{{50, 60, 0, 1}} << true << "";
        QTest::newRow("no selection") << none << Blocks{} << true << "";
        QTest::newRow("filtered: shown rows, their line numbers")
            << "CIR" << Blocks{{0, 1, 0, 2}} << false << "8\tCIR\tK7\n10\tCIR\tK8\n";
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
        table.SetFilter(filter.toStdString());
        QCOMPARE(QString::fromStdString(SelectionText(table, blocks, titles)), expected);
    }

    void runs_data() {
        QTest::addColumn<Blocks>("blocks");
        QTest::addColumn<QString>("expected"); // first-last:columns in hex
        QTest::newRow("touching blocks of the same columns are one run")
            << Blocks{{0, 4, 1, 2}, {5, 9, 1, 2}} << "0-9:6";
        QTest::newRow("a gap stays a gap") << Blocks{{0, 1, 0, 0}, {3, 3, 0, 0}} << "0-1:1 3-3:1";
        QTest::newRow("overlap splits by columns")
            << Blocks{{0, 5, 0, 1}, {3, 8, 1, 2}} << "0-2:3 3-5:7 6-8:6";
        QTest::newRow("a block inside another") << Blocks{{0, 9, 0, 3}, {2, 4, 1, 2}} << "0-9:f";
        QTest::newRow("empty blocks") << Blocks{{5, 4, 0, 1}, {0, 1, 3, 2}} << "";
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
