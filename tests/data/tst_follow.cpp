// Following a growing file: rows continued from what was appended must be the rows of one whole
// load of the longer file, whatever the append cut (a line, a text block, a CR LF pair, a character
// of any encoding, a NUL).
#include "LoadError.h"
#include "MeasurementFile.h"
#include "MeasurementTable.h"

#include <QTemporaryDir>
#include <QTest>
#include <fstream>
#include <string>

using namespace kiv;

Q_DECLARE_METATYPE(std::string)

namespace {

// Every row as the grid and the filter see it, and the counts.
std::string Dump(const MeasurementTable& table) {
    std::string out;
    std::array<std::string_view, MeasurementTable::LastTextField + 1> texts;
    for (size_t row = 0; row < table.TotalRowCount(); ++row) {
        const RowView view = table.Row(row);
        view.Texts(texts);
        out += std::to_string(view.RowNo()) + ' ' + std::to_string(view.RecordType()) + " [" +
               std::string(view.Span()) + ']';
        for (int f = MeasurementTable::TypeField; f <= MeasurementTable::LastTextField; ++f)
            out += '|' + std::string(texts[size_t(f)]);
        out += '\n';
    }
    out += "shown:";
    for (size_t i = 0; i < table.RecordCount(); ++i)
        out += ' ' + std::to_string(table.Record(i).RowNo());
    out += "\nkeyword forms:";
    for (size_t n : table.KeywordFormCounts())
        out += ' ' + std::to_string(n);
    out += "\ntypes:";
    for (size_t n : table.RecordTypeCounts())
        out += ' ' + std::to_string(n);
    out += "\nfilled columns:";
    for (size_t n : table.FilledColumnCounts())
        out += ' ' + std::to_string(n);
    return out;
}

MeasurementTable WholeLoad(const std::string& bytes, const std::string& filter) {
    MeasurementTable table;
    table.SetFilter(filter);
    table.LoadFromBytes(ByteBuffer(bytes));
    return table;
}

// The bytes of a literal, NULs included.
template <size_t N> std::string Bytes(const char (&literal)[N]) {
    return std::string(literal, N - 1);
}

std::string Utf16(const std::string& ascii, bool littleEndian) {
    std::string out = littleEndian ? "\xFF\xFE" : "\xFE\xFF";
    for (char c : ascii) {
        out += littleEndian ? c : '\0';
        out += littleEndian ? '\0' : c;
    }
    return out;
}

} // namespace

class TestFollow : public QObject {
    Q_OBJECT
    QTemporaryDir dir_;

  private slots:
    // Each file is loaded up to every cut and followed by the rest: in one piece, and a byte at a
    // time. Both end with the rows of one load of the whole file, with and without a filter.
    void appendedRowsEqualOneWholeLoad_data() {
        QTest::addColumn<std::string>("file");
        QTest::addColumn<std::string>("filter");
        QTest::newRow("plain lines") << Bytes("VER,1\r\nPT,P1,1,2,3\r\nCIR,C1,4,5\r\nPT,P2\r\n") << std::string("PT");
        QTest::newRow("LF only and no break at the end") << Bytes("PT,1\nPLN,2\n\nPT,3") << std::string("P*");
        QTest::newRow("text block open at the end")
            << Bytes("PT,0\r\nTXT,T,,,,,,,,3\r\nfirst\r\n,second\r\nTXT,U,,,,,,,,12\r\na\r\nPT,9\r\n,x\r\n")
            << std::string("TXT");
        QTest::newRow("count of a text block still being written")
            << Bytes("TXT,T,,,,,,,,1") + "2\r\n" + Bytes("a\r\n\r\n,b\r\nc\r\nd\r\ne\r\nf\r\ng\r\nh\r\ni\r\nj\r\nk\r\n") + "PT,1\r\n"
            << std::string();
        QTest::newRow("CR at the end, LF after") << Bytes("PT,1\r\nPT,2\r\n\r\nPT,3\r\nPT,4\r\n") << std::string();
        QTest::newRow("lone CRs") << Bytes("PT,1\rPT,2\r\rCIR,3\r") << std::string("CIR");
        QTest::newRow("Windows-1252") << Bytes("PT,\xE4\xF6\xFC,\x80\r\nTXT,\xB0,,,,,,,,1\r\n\xE9t\xE9\r\n") << std::string();
        QTest::newRow("UTF-8 with cut characters")
            << Bytes("\xEF\xBB\xBFPT,\xC3\xA4\xE2\x82\xAC\xF0\x9F\x98\x80\r\nCIR,\xC3\xC3\xA4,\xE2\x82\r\n\xED\xA0\x80,x\r\n")
            << std::string("PT");
        QTest::newRow("UTF-8 without a mark") << Bytes("PT,\xC3\xA4\r\nPT,\xE2\x82\xAC\r\n") << std::string();
        QTest::newRow("UTF-16LE") << Utf16("PT,1\r\nCIR,2\r\nTXT,x,,,,,,,,1\r\nt\r\n", true) + std::string("\x3D\xD8\x00\xDE\x41\x00", 6)
                                  << std::string("CIR");
        QTest::newRow("UTF-16BE with a lone high surrogate")
            << Utf16("PT,1\r\n", false) + std::string("\xD8\x3D\x00\x41\xD8\x3D\xDE\x00\x00\x0D\x00\x0A", 12)
            << std::string();
        QTest::newRow("NUL in the middle") << Bytes("PT,1\r\nPT,2\0PT,3\r\nPT,4\r\n") << std::string();
        QTest::newRow("UTF-8 NUL") << Bytes("\xEF\xBB\xBFPT,\xC3\0\xA4\r\nPT\r\n") << std::string();
        QTest::newRow("UTF-16 NUL") << Utf16("PT,1\r\n", true) + std::string("\0\0P\0", 4) << std::string();
        QTest::newRow("blank values and surplus separators")
            << Bytes("PT, a ,,b,,,,,,,,,,,,,,,,,,,,,,,,,,,,,,x\r\n , \r\nPT") << std::string();
    }
    void appendedRowsEqualOneWholeLoad() {
        QFETCH(std::string, file);
        QFETCH(std::string, filter);
        const std::string whole = Dump(WholeLoad(file, filter));
        for (size_t cut = 4; cut < file.size(); ++cut) {
            MeasurementTable inOnePiece = WholeLoad(file.substr(0, cut), filter);
            QVERIFY(inOnePiece.AppendFileBytes(std::string_view(file).substr(cut)));
            QCOMPARE(Dump(inOnePiece), whole);
            QCOMPARE(inOnePiece.FileBytes(), uint64_t(file.size()));

            MeasurementTable byteByByte = WholeLoad(file.substr(0, cut), filter);
            for (size_t at = cut; at < file.size(); ++at) {
                QVERIFY(byteByByte.AppendFileBytes(std::string_view(file).substr(at, 1)));
                // Each step shows what one load of the file as far as then shows.
                if (at % 7 == 0) QCOMPARE(Dump(byteByByte), Dump(WholeLoad(file.substr(0, at + 1), filter)));
            }
            QCOMPARE(Dump(byteByByte), whole);
            QCOMPARE(std::string(byteByByte.FileTail()), file.substr(file.size() - std::min(file.size(), MeasurementTable::FollowCheckBytes)));
            QCOMPARE(std::string(byteByByte.FileHead()), file.substr(0, MeasurementTable::FollowCheckBytes));
        }
    }

    // Three bytes may be a byte-order mark still being written: the file is read whole then.
    void tooShortToTellItsEncodingIsNotContinued() {
        MeasurementTable table = WholeLoad("\xEF\xBB", {});
        QVERIFY(!table.AppendFileBytes("\xBFPT\r\n"));
        QCOMPARE(table.TotalRowCount(), size_t(1));
        QCOMPARE(table.FileBytes(), uint64_t(2));
    }

    // More rows than allowed are not added: the whole load reports the limit.
    void rowsPastTheLimitAreNotAdded() {
        MeasurementTable table = WholeLoad("PT,1\r\nPT,2\r\n", {});
        QVERIFY(!table.AppendFileBytes("PT,3\r\nPT,4\r\n", ',', 3));
        QCOMPARE(Dump(table), Dump(WholeLoad("PT,1\r\nPT,2\r\n", {})));
        QVERIFY(table.AppendFileBytes("PT,3\r\n", ',', 3));
        QCOMPARE(table.TotalRowCount(), size_t(3));
    }

    // A load leaves its blocks room to grow: the first appends to a report being written add to the
    // text in place instead of moving a block of the report's size on the window's thread.
    void firstAppendsAfterALoadGrowInPlace() {
        const QString path = dir_.filePath(QStringLiteral("growing.csv"));
        std::string file;
        for (int i = 0; i < 5000; ++i)
            file += "PT,P" + std::to_string(i) + ",1.5,2.5,3.5\r\n";
        std::ofstream(path.toStdString(), std::ios::binary) << file;
        MeasurementTable table;
        table.LoadFromFile(path.toStdString());
        const char* text = table.Row(0).Span().data();
        for (int i = 0; i < 10; ++i)
            QVERIFY(table.AppendFileBytes("PT,Q" + std::to_string(i) + ",4.5,5.5,6.5\r\n"));
        QCOMPARE(table.TotalRowCount(), size_t(5010));
        QCOMPARE(static_cast<const void*>(table.Row(0).Span().data()), static_cast<const void*>(text));
    }

    // Many rows across groups of rows and a long file: the kept tail is the last bytes only.
    void longFollowAcrossRowGroups() {
        std::string file;
        for (int i = 0; i < 20000; ++i)
            file += (i % 50 == 0 ? "TXT,t,,,,,,,,2\r\n" : "PT,P" + std::to_string(i) + ",1.5,2.5\r\n");
        MeasurementTable table = WholeLoad(file.substr(0, 1000), "PT");
        for (size_t at = 1000; at < file.size(); at += 4999)
            QVERIFY(table.AppendFileBytes(std::string_view(file).substr(at, 4999)));
        QCOMPARE(Dump(table), Dump(WholeLoad(file, "PT")));
        QCOMPARE(table.FileTail().size(), MeasurementTable::FollowCheckBytes);
        QCOMPARE(std::string(table.FileHead()), file.substr(0, MeasurementTable::FollowCheckBytes));
    }

    // A line still being written is told from whole lines in every encoding: only a line break
    // (or the NUL that ends the text) ends a line, and in UTF-16 only a whole unit is one.
    void wholeLineBytes_data() {
        QTest::addColumn<std::string>("file");
        QTest::addColumn<std::string>("appended");
        QTest::addColumn<int>("whole");
        QTest::newRow("lines, then half a line") << Bytes("PT,1\r\n") << Bytes("PT,2\r\nPT,15") << 6;
        QTest::newRow("half a line only") << Bytes("PT,1\r\n") << Bytes(".25,3") << 0;
        QTest::newRow("ends on a CR") << Bytes("PT,1\r\n") << Bytes("PT,2\r") << 5;
        QTest::newRow("lone LFs") << Bytes("PT,1\n") << Bytes("PT,2\nPT") << 5;
        QTest::newRow("a NUL ends the text") << Bytes("PT,1\r\n") << Bytes("PT,2\0PT") << 5;
        QTest::newRow("text ended before") << Bytes("PT,1\0x") << Bytes("abc") << 3;
        QTest::newRow("UTF-8") << Bytes("\xEF\xBB\xBFPT,1\r\n") << Bytes("PT,\xC3\xA4\r\nPT,\xC3") << 7;
        QTest::newRow("UTF-16LE") << Utf16("PT,1\r\n", true) << Bytes("P\0T\0\r\0\n\0P\0") << 8;
        QTest::newRow("UTF-16LE, a unit of CR and LF bytes") << Utf16("PT,1\r\n", true) << Bytes("\x0D\x0A") << 0;
        QTest::newRow("UTF-16LE, the first byte ends a unit")
            << Utf16("PT,1\r\n", true) + "P" << Bytes("\0\r\0\n\0P\0") << 5;
        QTest::newRow("UTF-16LE, one byte") << Utf16("PT,1\r\n", true) + "P" << Bytes("\0") << 0;
        QTest::newRow("UTF-16BE") << Utf16("PT,1\r\n", false) << Bytes("\0P\0\n\0Q") << 4;
    }
    void wholeLineBytes() {
        QFETCH(std::string, file);
        QFETCH(std::string, appended);
        QFETCH(int, whole);
        QCOMPARE(WholeLoad(file, {}).WholeLineBytes(appended), size_t(whole));
    }

    // The reader gives what was appended only when the file just grew.
    void readAppended_data() {
        QTest::addColumn<std::string>("before");
        QTest::addColumn<std::string>("after");
        QTest::addColumn<bool>("grown");
        QTest::newRow("grown") << std::string("PT,1\r\n") << std::string("PT,1\r\nPT,2\r\n") << true;
        QTest::newRow("same length rewritten") << std::string("PT,1\r\n") << std::string("PT,2\r\n") << false;
        QTest::newRow("touched, same length") << std::string("PT,1\r\n") << std::string("PT,1\r\n") << false;
        QTest::newRow("shrunk") << std::string("PT,1\r\nPT,2\r\n") << std::string("PT,1\r\n") << false;
        QTest::newRow("rewritten before the old end, longer")
            << std::string("PT,1\r\n") << std::string("PT,9\r\nPT,2\r\n") << false;
        QTest::newRow("rewritten 40 KiB before the old end")
            << std::string(100000, 'x') << std::string(60000, 'x') + "y" + std::string(39999, 'x') + "z" << false;
        QTest::newRow("header rewritten 190 KB before the old end")
            << std::string(200000, 'x') << std::string(10000, 'x') + "y" + std::string(189999, 'x') + "z" << false;
        QTest::newRow("grown behind 200 KB") << std::string(200000, 'x') << std::string(200001, 'x') << true;
        QTest::newRow("short file, first bytes rewritten")
            << std::string("PT,1\r\nPT,2\r\n") << std::string("PT,9\r\nPT,2\r\nPT,3\r\n") << false;
    }
    void readAppended() {
        QFETCH(std::string, before);
        QFETCH(std::string, after);
        QFETCH(bool, grown);
        const std::string path = dir_.filePath(QStringLiteral("grown.csv")).toStdString();
        std::ofstream(path, std::ios::binary | std::ios::trunc) << before;
        MeasurementTable table;
        FileIdentity known;
        table.LoadFromFile(path, ',', nullptr, {}, &known);
        std::ofstream(path, std::ios::binary | std::ios::trunc) << after;
        // A later time of change, as a clock that ticks coarsely would still give.
        known.modifiedNs -= 1000000000;
        FileIdentity read;
        const auto appended = ReadAppended(path, known, table.FileHead(), table.FileTail(), &read);
        QCOMPARE(appended.has_value(), grown);
        if (!grown) return;
        QCOMPARE(*appended, after.substr(before.size()));
        QCOMPARE(read.size, uint64_t(after.size()));
        QCOMPARE(read.inode, known.inode);
        // More than the caller takes at once is read whole.
        QVERIFY(!ReadAppended(path, known, table.FileHead(), table.FileTail(), nullptr, appended->size() - 1).has_value());
    }

    // Told of a change already read, the reader finds nothing appended, and no reason to read whole.
    void readAppendedOfUnchangedFile() {
        const std::string path = dir_.filePath(QStringLiteral("unchanged.csv")).toStdString();
        std::ofstream(path, std::ios::binary | std::ios::trunc) << "PT,1\r\n";
        MeasurementTable table;
        FileIdentity known;
        table.LoadFromFile(path, ',', nullptr, {}, &known);
        const auto appended = ReadAppended(path, known, table.FileHead(), table.FileTail());
        QVERIFY(appended.has_value());
        QVERIFY(appended->empty());
    }

    // A file replaced by a rename is another file, even when it only looks grown.
    void readAppendedRefusesReplacedFile() {
        const std::string path = dir_.filePath(QStringLiteral("replaced.csv")).toStdString();
        const std::string next = dir_.filePath(QStringLiteral("replaced.new")).toStdString();
        std::ofstream(path, std::ios::binary | std::ios::trunc) << "PT,1\r\n";
        MeasurementTable table;
        FileIdentity known;
        table.LoadFromFile(path, ',', nullptr, {}, &known);
        std::ofstream(next, std::ios::binary | std::ios::trunc) << "PT,1\r\nPT,2\r\n";
        QVERIFY(std::rename(next.c_str(), path.c_str()) == 0);
        QVERIFY(!ReadAppended(path, known, table.FileHead(), table.FileTail()).has_value());
        QVERIFY_THROWS_EXCEPTION(LoadError, ReadAppended(path + ".gone", known, table.FileHead(), table.FileTail()));
    }
};

QTEST_GUILESS_MAIN(TestFollow)
#include "tst_follow.moc"
