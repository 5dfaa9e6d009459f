// File names carried as text and turned back into the very bytes the system names the file by.
#include "NativeName.h"

#include <QFile>
#include <QTemporaryDir>
#include <QTest>

class TestNativeName : public QObject {
    Q_OBJECT
  private slots:
    // Rows pair raw name bytes with whether they are valid UTF-8; the invalid ones cover stray
    // bytes, overlong forms, encoded surrogates, cut sequences and code points above U+10FFFF.
    void bytesComeBack_data() {
        QTest::addColumn<QByteArray>("bytes");
        QTest::addColumn<bool>("text");
        QTest::newRow("ascii") << QByteArray("/tmp/report.csv") << true;
        QTest::newRow("utf-8") << QByteArray("/tmp/Pr\xc3\xbc" "fbericht \xe2\x82\xac \xf0\x9f\x93\x8f.csv") << true;
        QTest::newRow("latin-1 byte") << QByteArray("/tmp/Pr\xfc" "fung.csv") << false;
        QTest::newRow("0xff") << QByteArray("/tmp/a\xff" "b.csv") << false;
        QTest::newRow("lone continuation") << QByteArray("\x80x") << false;
        QTest::newRow("overlong") << QByteArray("a\xc0\xaf" "b") << false;
        QTest::newRow("encoded surrogate") << QByteArray("\xed\xb2\x80") << false;
        QTest::newRow("cut at the end") << QByteArray("x\xe2\x82") << false;
        QTest::newRow("beyond U+10FFFF") << QByteArray("\xf4\x90\x80\x80") << false;
        QTest::newRow("escape-like text") << QByteArray("\xee\xb2\x80") << true; // U+EC80, valid
    }
    // Every row, valid or not, must survive Decode then Encode byte for byte; only for valid UTF-8
    // must the decoded name also equal what QString::fromUtf8 gives.
    void bytesComeBack() {
        QFETCH(QByteArray, bytes);
        QFETCH(bool, text);
        const QString name = NativeName::Decode(bytes);
        QCOMPARE(NativeName::Encode(name), bytes);
        QCOMPARE(NativeName::IsText(name), text);
        if (text) QCOMPARE(name, QString::fromUtf8(bytes)); // text is Qt's own text
    }

    void fileByItsBytes() {
        QTemporaryDir dir;
        // Byte 0xFF is never valid UTF-8, so the QString built from this path no longer holds the
        // file's real bytes.
        const QByteArray path = QFile::encodeName(dir.path()) + "/a\xff" "b.csv";
        QFile file(QString::fromUtf8(path));
        // Qt cannot name this file; the system can.
        FILE* made = std::fopen(path.constData(), "w");
        QVERIFY(made);
        std::fclose(made);
        QVERIFY(!file.exists());
        // The name from Decode keeps the exact bytes, so the file is found; one extra byte finds
        // nothing.
        QVERIFY(NativeName::IsFile(NativeName::Decode(path)));
        QVERIFY(!NativeName::IsFile(NativeName::Decode(path + "x")));
        QVERIFY(!NativeName::IsFile(dir.path())); // a folder is no file
    }
};

QTEST_GUILESS_MAIN(TestNativeName)
#include "tst_nativename.moc"
