/*
 * Tests the reading layer under MeasurementTable. It covers how bytes are decoded into
 * Windows-1252 text and cut into lines, and how ReadWholeFile reads a file and reports progress.
 * It also covers how SplitLine cuts and trims a line, how StrToIntDef parses integers, and how
 * Utf8ToWindows1252 and Windows1252ToUtf8 convert. Line cutting is observed through a full table
 * load with a NUL separator, and Utf16 builds marked input so that both byte orders can be tested
 * from one QString.
 */
#include "LoadError.h"
#include "MeasurementFile.h"
#include "MeasurementTable.h"
#include "SplitLine.h"
#include "Windows1252.h"

#include <QTemporaryDir>
#include <QTest>

using namespace kiv;

namespace {

// The lines as the loader cuts them, each turned back into UTF-8 so that rows read naturally. A NUL
// separator never occurs in decoded text, so each row's first value is its whole (trimmed) line.
QStringList LinesOf(const QByteArray& bytes) {
    MeasurementTable table;
    table.LoadFromBytes(ByteBuffer(std::string_view(bytes.constData(), bytes.size())), '\0');
    QStringList lines;
    // Converting back to UTF-8 lets expected lines be written as QStrings; a byte above 0x7F from
    // 8-bit input reads back as its code-page character.
    for (size_t row = 0; row < table.TotalRowCount(); ++row)
        lines << QString::fromStdString(Windows1252ToUtf8(table.Row(row).Text(MeasurementTable::TypeField)));
    return lines;
}

QByteArray Utf16(const QString& text, bool littleEndian) {
    // FF FE marks little-endian and FE FF big-endian; each QChar is one UTF-16 unit, so a
    // character outside the basic plane arrives as two units.
    QByteArray out = littleEndian ? QByteArray("\xFF\xFE", 2) : QByteArray("\xFE\xFF", 2);
    for (QChar c : text) {
        const char lo = char(c.unicode() & 0xFF), hi = char(c.unicode() >> 8);
        out +=
            littleEndian ? QByteArray{&lo, 1} + QByteArray{&hi, 1} : QByteArray{&hi, 1} + QByteArray{&lo, 1};
    }
    return out;
}

QStringList ToList(const DynStringArray& values) {
    QStringList out;
    // fromLatin1 maps each byte to the character of the same number, so bytes above 0x7F such as
    // A0 stay comparable.
    for (auto v : values)
        out << QString::fromLatin1(v.data(), qsizetype(v.size()));
    return out;
}

} // namespace

class TestReader : public QObject {
    Q_OBJECT
  private slots:
    void lines_data();
    void lines();
    void utf16SingleByteFails();
    void readMissingFileNamesPathAndCause();
    void readWholeFile_data();
    void readWholeFile();
    void splitLine_data();
    void splitLine();
    void splitLineReplacesAndStopsEarly();
    void strToIntDef_data();
    void strToIntDef();
    void windows1252_data();
    void windows1252();
};

void TestReader::lines_data() {
    QTest::addColumn<QByteArray>("bytes");
    QTest::addColumn<QStringList>("lines");
    QTest::newRow("zero bytes") << QByteArray() << QStringList();
    QTest::newRow("only utf-8 mark") << QByteArray("\xEF\xBB\xBF") << QStringList();
    QTest::newRow("only utf-16 mark") << QByteArray("\xFF\xFE") << QStringList();
    // CR, LF and CRLF each end one line. A break at the very end adds no empty line, but LF
    // followed by CR is two breaks.
    QTest::newRow("crlf") << QByteArray("a\r\nb\r\n") << QStringList{"a", "b"};
    QTest::newRow("lone cr") << QByteArray("a\rb\r") << QStringList{"a", "b"};
    QTest::newRow("lone lf") << QByteArray("a\nb\n") << QStringList{"a", "b"};
    QTest::newRow("no final break") << QByteArray("a\nb") << QStringList{"a", "b"};
    QTest::newRow("lf cr is two breaks") << QByteArray("a\n\rb") << QStringList{"a", "", "b"};
    QTest::newRow("empty lines count") << QByteArray("\n\n") << QStringList{"", ""};
    QTest::newRow("break alone") << QByteArray("\r\n") << QStringList{""};
    // A NUL ends the whole text, even inside a line: what came before it on that line is kept and
    // the rest is gone. The explicit sizes keep the NUL inside the arrays.
    QTest::newRow("nul ends text") << QByteArray("a\nbc\0d\ne", 8) << QStringList{"a", "bc"};
    QTest::newRow("nul after break") << QByteArray("a\n\0b", 4) << QStringList{"a"};
    QTest::newRow("nul first") << QByteArray("\0a", 2) << QStringList();
    QTest::newRow("utf-8 with mark") << QByteArray("\xEF\xBB\xBFPT,P1\r\n") << QStringList{"PT,P1"};
    QTest::newRow("ascii without mark") << QByteArray("PT,P1\r\n") << QStringList{"PT,P1"};
    // Without a mark the bytes are 8-bit text, so the two bytes of a UTF-8 character become two
    // characters.
    QTest::newRow("utf-8 bytes without mark are 8-bit")
        << QByteArray("\xC3\xA4") << QStringList{QString::fromUtf8("\xC3\x83\xC2\xA4")};
    QTest::newRow("utf-8 umlaut") << QByteArray("\xEF\xBB\xBF\xC3\xA4")
                                  << QStringList{QString::fromUtf8("\xC3\xA4")};
    QTest::newRow("utf-8 euro") << QByteArray("\xEF\xBB\xBF\xE2\x82\xAC")
                                << QStringList{QString::fromUtf8("\xE2\x82\xAC")};
    // Each character outside Windows-1252 becomes one '?', whether its UTF-8 form has three or
    // four bytes.
    QTest::newRow("utf-8 outside code page")
        << QByteArray("\xEF\xBB\xBFx\xE4\xB8\x80y") << QStringList{"x?y"};
    QTest::newRow("utf-8 four bytes") << QByteArray("\xEF\xBB\xBF\xF0\x9F\x98\x80") << QStringList{"?"};
    // Bad UTF-8 gives '?' and decoding goes on: a bad lead byte, or a sequence cut short by a
    // letter or by a line break, which still ends the line. An overlong form gives one '?' per
    // byte. The literals are split so the letters are not read into the hex escapes.
    QTest::newRow("utf-8 malformed lead") << QByteArray("\xEF\xBB\xBF"
                                                        "a\xFF"
                                                        "b")
                                          << QStringList{"a?b"};
    QTest::newRow("utf-8 truncated sequence") << QByteArray("\xEF\xBB\xBF"
                                                            "a\xE2\x82"
                                                            "b")
                                              << QStringList{"a?b"};
    QTest::newRow("utf-8 truncated before break") << QByteArray("\xEF\xBB\xBF"
                                                                "a\xE2\nb")
                                                  << QStringList{"a?", "b"};
    QTest::newRow("utf-8 overlong") << QByteArray("\xEF\xBB\xBF\xC0\xAF") << QStringList{"??"};
    QTest::newRow("utf-16 le") << Utf16("PT,P1\r\nCIR", true) << QStringList{"PT,P1", "CIR"};
    QTest::newRow("utf-16 be") << Utf16("PT,P1\nCIR", false) << QStringList{"PT,P1", "CIR"};
    // An odd last byte is dropped, a NUL unit ends the text, and a surrogate pair gives a single
    // '?', as does a lone surrogate.
    QTest::newRow("utf-16 odd last byte") << Utf16("AB", true) + 'C' << QStringList{"AB"};
    QTest::newRow("utf-16 nul") << Utf16(QString("A") + QChar(0) + "B", true) << QStringList{"A"};
    QTest::newRow("utf-16 surrogate pair") << Utf16(QString::fromUtf8("a\xF0\x9F\x98\x80"
                                                                      "b"),
                                                    true)
                                           << QStringList{"a?b"};
    QTest::newRow("utf-16 lone surrogate")
        << Utf16(QString("a") + QChar(0xD800) + "b", true) << QStringList{"a?b"};
    // Long ASCII runs are decoded in blocks of 16 and 8 bytes; a NUL inside a block ends the text,
    // and the line break after it shows when it does not.
    QTest::newRow("utf-8 nul in a sixteen-byte block") << QByteArray("\xEF\xBB\xBF"
                                                                     "0123456789abcdefghij\0xyz\nPT,P1,P2,",
                                                                     37)
                                                       << QStringList{"0123456789abcdefghij"};
    QTest::newRow("utf-8 nul in an eight-byte block") << QByteArray("\xEF\xBB\xBF"
                                                                    "abcdef\0h\njklmno",
                                                                    18)
                                                      << QStringList{"abcdef"};
    QTest::newRow("utf-16 le nul in a sixteen-byte block")
        << Utf16(QString("0123456789") + QChar(0) + "xyz\nPT,P1,P2,P3", true) << QStringList{"0123456789"};
    QTest::newRow("utf-16 be nul in a sixteen-byte block")
        << Utf16(QString("0123456789") + QChar(0) + "xyz\nPT,P1,P2,P3", false) << QStringList{"0123456789"};
    QTest::newRow("utf-16 nul in a four-unit block")
        << Utf16(QString("ab") + QChar(0) + "c\nd", true) << QStringList{"ab"};
    // The big-endian units 0100 and 4100 each hold a zero byte, yet neither is NUL; both lie
    // outside the code page and give '?'.
    QTest::newRow("utf-16 unit with a zero byte is no nul")
        << Utf16(QString("0123456789abcdefghij") + QChar(0x0100) + QChar(0x4100) + "x", false)
        << QStringList{"0123456789abcdefghij??x"};
    // UTF-16 without a mark is read as 8-bit text, where the zero byte after P ends it.
    QTest::newRow("utf-16 without mark is 8-bit") << QByteArray("P\0T\0", 4) << QStringList{"P"};
    // High bytes of 8-bit text map through the code page: 80 is the euro sign, and 81, which the
    // code page leaves unassigned, comes back as U+0081.
    QTest::newRow("cp1252 high bytes")
        << QByteArray("\x80\xE4\x81") << QStringList{QString::fromUtf8("\xE2\x82\xAC\xC3\xA4\xC2\x81")};
}

void TestReader::lines() {
    QFETCH(QByteArray, bytes);
    QFETCH(QStringList, lines);
    QCOMPARE(LinesOf(bytes), lines);
}

void TestReader::utf16SingleByteFails() {
    for (const QByteArray& mark : {QByteArray("\xFF\xFE"), QByteArray("\xFE\xFF")}) {
        ByteBuffer buffer(std::string_view((mark + 'A').constData(), 3));
        // The mark plus one byte is half a UTF-16 unit; both byte orders must throw.
        QVERIFY_THROWS_EXCEPTION(LoadError, DecodeToWindows1252(buffer));
        try {
            // The call is made again so that the message itself can be checked; it is the same
            // fixed text for both marks.
            DecodeToWindows1252(buffer);
        } catch (const LoadError& e) {
            QCOMPARE(QString::fromUtf8(e.what()),
                     QString::fromUtf8(
                         "Keine Zuordnung für Unicode-Zeichen in der Multibyte-Zielcodeseite vorhanden"));
        }
    }
    // Three bytes after the mark: the odd one is ignored, no failure.
    QCOMPARE(LinesOf(QByteArray("\xFF\xFE"
                                "A\0B",
                                5)),
             QStringList{"A"});
}

void TestReader::readMissingFileNamesPathAndCause() {
    QTemporaryDir dir;
    const QString path = dir.filePath("missing.csv");
    try {
        // The message names the path and ends with the system's error text in parentheses.
        ReadWholeFile(path.toStdString());
        QFAIL("no error for a missing file");
    } catch (const LoadError& e) {
        QCOMPARE(
            QString::fromUtf8(e.what()),
            QString::fromUtf8("Datei %1 nicht gefunden. (No such file or directory)").arg(path));
    }
    // A directory fails to read as well.
    QVERIFY_THROWS_EXCEPTION(LoadError, ReadWholeFile(dir.path().toStdString()));
}

void TestReader::readWholeFile_data() {
    QTest::addColumn<int>("lines");
    QTest::addColumn<unsigned>("threads");
    // Big files are read in 8 MiB pieces on several threads; the last piece is a short one.
    QTest::newRow("small, one thread") << 300000 << 1u;
    QTest::newRow("small, three threads") << 300000 << 3u;
    QTest::newRow("big, one thread") << 3300000 << 1u;
    QTest::newRow("big, two threads") << 3300000 << 2u;
    QTest::newRow("big, three threads") << 3300000 << 3u;
}

void TestReader::readWholeFile() {
    QFETCH(int, lines);
    QFETCH(unsigned, threads);
    QTemporaryDir dir;
    const QString path = dir.filePath("f.csv");
    QByteArray content;
    for (int i = 0; i < lines; ++i)
        content += "PT,P" + QByteArray::number(i) + "\r\n";
    QFile f(path);
    QVERIFY(f.open(QIODevice::WriteOnly));
    f.write(content);
    f.close();
    LoadProgress progress;
    const ByteBuffer buffer = ReadWholeFile(path.toStdString(), &progress, threads);
    // The buffer must hold the file's bytes in order, whatever the thread count.
    QCOMPARE(QByteArray(buffer.data(), qsizetype(buffer.size())), content);
    QCOMPARE(progress.bytesTotal.load(), uint64_t(content.size()));
    // Reading alone moves bytesDone only to LoadProgress::ReadShare of the size, while bytesTotal
    // is the full size.
    QCOMPARE(progress.bytesDone.load(), LoadProgress::ReadShare(uint64_t(content.size())));

    LoadProgress cancelled;
    cancelled.RequestCancel();
    // A cancel requested before the read makes it throw LoadCancelled.
    QVERIFY_THROWS_EXCEPTION(LoadCancelled, ReadWholeFile(path.toStdString(), &cancelled, threads));
}

void TestReader::splitLine_data() {
    QTest::addColumn<QByteArray>("line");
    QTest::addColumn<QStringList>("values");
    // A line of blanks gives no values. An empty or blank remainder after the last comma is
    // dropped, while empty values between commas stay, so "," gives one value and ",," two.
    QTest::newRow("empty") << QByteArray("") << QStringList();
    QTest::newRow("blanks only") << QByteArray("   ") << QStringList();
    QTest::newRow("three values") << QByteArray("PT,P1,1.0") << QStringList{"PT", "P1", "1.0"};
    QTest::newRow("empty remainder dropped") << QByteArray("PT,P1,") << QStringList{"PT", "P1"};
    QTest::newRow("blank remainder dropped") << QByteArray("PT,P1,  ") << QStringList{"PT", "P1"};
    QTest::newRow("inner empty kept") << QByteArray("PT,,1.0") << QStringList{"PT", "", "1.0"};
    QTest::newRow("comma alone") << QByteArray(",") << QStringList{""};
    QTest::newRow("two commas") << QByteArray(",,") << QStringList{"", ""};
    // Trimming takes tab, vertical tab, other control characters and blanks from both ends, but
    // leaves inner blanks and A0; the split literals keep the hex escapes from swallowing the
    // letters after them.
    QTest::newRow("tab and blanks trimmed") << QByteArray("\tPT , P1") << QStringList{"PT", "P1"};
    QTest::newRow("inner blank kept")
        << QByteArray("First remark, continued") << QStringList{"First remark", "continued"};
    QTest::newRow("control chars trimmed") << QByteArray("\x01\x1F"
                                                         "a\x20\x0B")
                                           << QStringList{"a"};
    QTest::newRow("no-break space kept") << QByteArray("\xA0"
                                                       "a")
                                         << QStringList{QString::fromLatin1("\xA0"
                                                                            "a")};
    // Quotes have no meaning, so the comma inside them still splits.
    QTest::newRow("quotes are plain") << QByteArray("\"a,b\"") << QStringList{"\"a", "b\""};
}

void TestReader::splitLine() {
    QFETCH(QByteArray, line);
    QFETCH(QStringList, values);
    DynStringArray out;
    SplitLine(std::string_view(line.constData(), line.size()), ',', out);
    QCOMPARE(ToList(out), values);
}

void TestReader::splitLineReplacesAndStopsEarly() {
    // out starts with a stale value that SplitLine must drop; a limit of 2 stops after two values,
    // and the separator is taken from the argument.
    DynStringArray out{"stale"};
    SplitLine("a,b,c,d", ',', out, 2);
    QCOMPARE(ToList(out), (QStringList{"a", "b"}));
    SplitLine("x;y", ';', out);
    QCOMPARE(ToList(out), (QStringList{"x", "y"}));
}

void TestReader::strToIntDef_data() {
    QTest::addColumn<QByteArray>("text");
    QTest::addColumn<int>("value");
    // StrToIntDef returns the default, here 0, for anything that is not one whole integer. Signs
    // and leading zeros are allowed; decimals outside the int range are not.
    QTest::newRow("decimal") << QByteArray("2") << 2;
    QTest::newRow("plus") << QByteArray("+7") << 7;
    QTest::newRow("minus") << QByteArray("-5") << -5;
    QTest::newRow("leading zeros") << QByteArray("007") << 7;
    QTest::newRow("max") << QByteArray("2147483647") << 2147483647;
    QTest::newRow("min") << QByteArray("-2147483648") << int(-2147483647 - 1);
    QTest::newRow("above max") << QByteArray("2147483648") << 0;
    QTest::newRow("below min") << QByteArray("-2147483649") << 0;
    QTest::newRow("huge") << QByteArray("99999999999999999999999") << 0;
    // Hex needs a prefix ($, x, X, 0x or 0X) and may be signed. Its digits are taken as a 32-bit
    // pattern, so $FFFFFFFF is -1 while nine digits are refused.
    QTest::newRow("dollar hex") << QByteArray("$1F") << 31;
    QTest::newRow("x hex") << QByteArray("x10") << 16;
    QTest::newRow("X hex") << QByteArray("Xff") << 255;
    QTest::newRow("0x hex") << QByteArray("0x0A") << 10;
    QTest::newRow("0X hex") << QByteArray("0XA") << 10;
    QTest::newRow("negative hex") << QByteArray("-$10") << -16;
    QTest::newRow("hex full pattern") << QByteArray("$FFFFFFFF") << -1;
    QTest::newRow("hex too long") << QByteArray("$100000000") << 0;
    QTest::newRow("prefix alone") << QByteArray("$") << 0;
    QTest::newRow("0x alone") << QByteArray("0x") << 0;
    QTest::newRow("hex digits without prefix") << QByteArray("1F") << 0;
    QTest::newRow("decimal point") << QByteArray("2.0") << 0;
    QTest::newRow("letters") << QByteArray("two") << 0;
    QTest::newRow("empty") << QByteArray("") << 0;
    QTest::newRow("sign alone") << QByteArray("-") << 0;
    QTest::newRow("inner blank") << QByteArray("1 2") << 0;
}

void TestReader::strToIntDef() {
    QFETCH(QByteArray, text);
    QFETCH(int, value);
    QCOMPARE(StrToIntDef(std::string_view(text.constData(), text.size()), 0), value);
}

void TestReader::windows1252_data() {
    QTest::addColumn<QString>("text");
    QTest::addColumn<QByteArray>("ansi");
    // Utf8ToWindows1252 maps each character to its code-page byte, or to '?' when there is none.
    QTest::newRow("ascii") << QString("PT,1.5") << QByteArray("PT,1.5");
    QTest::newRow("latin-1 range") << QString::fromUtf8("\xC3\xA4\xC3\x9F\xC2\xB0")
                                   << QByteArray("\xE4\xDF\xB0");
    QTest::newRow("euro and dashes") << QString::fromUtf8("\xE2\x82\xAC\xE2\x80\x93\xE2\x80\x94")
                                     << QByteArray("\x80\x96\x97");
    // U+0081 and U+009D stand for bytes the code page leaves unassigned and map back to them;
    // U+0080 gets no byte, because 80 holds the euro sign.
    QTest::newRow("undefined bytes round-trip")
        << QString(QChar(0x81)) + QChar(0x9D) << QByteArray("\x81\x9D");
    QTest::newRow("C1 control without slot") << QString(QChar(0x80)) << QByteArray("?");
    QTest::newRow("cjk") << QString::fromUtf8("\xE4\xB8\x80") << QByteArray("?");
    // A full-width comma becomes '?', not ',', so converted text gains no separator.
    QTest::newRow("fullwidth comma is no separator") << QString(QChar(0xFF0C)) << QByteArray("?");
}

void TestReader::windows1252() {
    QFETCH(QString, text);
    QFETCH(QByteArray, ansi);
    const QByteArray utf8 = text.toUtf8();
    QCOMPARE(QByteArray::fromStdString(Utf8ToWindows1252(std::string_view(utf8.constData(), utf8.size()))),
             ansi);
    // A '?' has lost its character, so only results without one are converted back and compared.
    if (!ansi.contains('?'))
        QCOMPARE(QString::fromStdString(Windows1252ToUtf8(std::string_view(ansi.constData(), ansi.size()))),
                 text);
}

QTEST_APPLESS_MAIN(TestReader)
#include "tst_reader.moc"
