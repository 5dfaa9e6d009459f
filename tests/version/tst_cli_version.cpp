// kivviewer-cli version: what scripts read from it and its exit codes.
#include "CliRun.h"
#include "ElfBuilder.h"

#include <QDir>
#include <QFile>
#include <QTemporaryDir>
#include <QTest>

namespace {

using Result = CliResult;

// Runs the given program instead of the default CLI; the other overload leaves the choice to
// RunCli.
Result Cli(const QString& program, const QStringList& args) {
    return RunCli(args, program);
}
Result Cli(const QStringList& args) {
    return RunCli(args);
}

// Writes bytes into the temporary directory under name and returns the full path, to be passed as
// FILE.
QString Write(const QTemporaryDir& dir, const QString& name, const std::vector<unsigned char>& bytes) {
    QFile f(dir.filePath(name));
    f.open(QIODevice::WriteOnly);
    f.write(reinterpret_cast<const char*>(bytes.data()), qint64(bytes.size()));
    return f.fileName();
}

} // namespace

class TestCliVersion : public QObject {
    Q_OBJECT
  private slots:
    void versionOfFile_data();
    void versionOfFile();
    void viewerNextToIt();
    void failures();
    void usage();
};

void TestCliVersion::versionOfFile_data() {
    QTest::addColumn<QStringList>("options");
    QTest::addColumn<QByteArray>("out");
    // The default recipe holds 10.0.0.1234, and without --build only its first three parts are
    // printed.
    QTest::newRow("plain") << QStringList{} << QByteArray("10.0.0\n");
    QTest::newRow("build") << QStringList{"--build"} << QByteArray("10.0.0.1234\n");
}

void TestCliVersion::versionOfFile() {
    QFETCH(QStringList, options);
    QFETCH(QByteArray, out);
    QTemporaryDir dir;
    const QString path = Write(dir, "app", kivtest::ElfBuilder({}).Bytes());
    const Result r = Cli(QStringList{"version"} + options + QStringList{path});
    QCOMPARE(r.exitCode, 0);
    QCOMPARE(r.out, out);
    QCOMPARE(r.err, QByteArray());
    // The option may also follow the file.
    QCOMPARE(Cli(QStringList{"version", path} + options).out, out);
}

void TestCliVersion::viewerNextToIt() {
    // Without FILE the CLI reads the viewer beside its own executable: a copy of the CLI in a
    // folder of its own, with a crafted "kivviewer" next to it, shows whose file is read.
    QTemporaryDir dir;
    const QString cli = dir.filePath("kivviewer-cli");
    // The copy sits alone in dir, so the only "kivviewer" beside it is the crafted one.
    QVERIFY(QFile::copy(QStringLiteral(KIV_BIN_DIR "/kivviewer-cli"), cli));
    Write(dir, "kivviewer", kivtest::ElfBuilder({}).Bytes());
    Result r = Cli(cli, {"version", "--build"});
    QCOMPARE(r.exitCode, 0);
    QCOMPARE(r.out, QByteArray("10.0.0.1234\n"));

    QVERIFY(QFile::remove(dir.filePath("kivviewer")));
    // With the neighbour removed, the read fails with exit code 1, nothing on stdout, and code 2,
    // the code the file-version test pairs with ENOENT.
    r = Cli(cli, {"version"});
    QCOMPARE(r.exitCode, 1);
    QCOMPARE(r.out, QByteArray());
    QVERIFY(r.err.startsWith("Systemfehler.  Code: 2.\r\n"));

    // The CLI carries the build's record itself.
    r = Cli({"version", "--build", QStringLiteral(KIV_BIN_DIR "/kivviewer-cli")});
    QCOMPARE(r.out, QByteArray(KIV_VERSION_BUILD "\n"));
}

void TestCliVersion::failures() {
    QTemporaryDir dir;
    kivtest::ElfRecipe noRecord;
    // One letter changed: the file is still valid ELF but has no section of the expected name,
    // which the CLI reports as ENODATA.
    noRecord.sectionName = ".kivversioN";
    const QString withoutRecord = Write(dir, "plain", kivtest::ElfBuilder(noRecord).Bytes());
    Result r = Cli({"version", withoutRecord});
    QCOMPARE(r.exitCode, 1);
    QCOMPARE(r.out, QByteArray());
    QVERIFY2(r.err.startsWith("Systemfehler.  Code: " + QByteArray::number(ENODATA) + ".\r\n"), r.err);
    // The message continues after the CRLF with the system's text and ends in a newline.
    QVERIFY(r.err.endsWith('\n'));

    r = Cli({"version", dir.filePath("missing")});
    QCOMPARE(r.exitCode, 1);
    QVERIFY2(r.err.startsWith("Systemfehler.  Code: 2.\r\n"), r.err);

    QFile csv(dir.filePath("report.csv"));
    QVERIFY(csv.open(QIODevice::WriteOnly));
    // A text file that is no ELF at all is reported as ENOEXEC.
    csv.write("PT,P1,10.0,20.0,5.0\r\n");
    csv.close();
    r = Cli({"version", csv.fileName()});
    QCOMPARE(r.exitCode, 1);
    QVERIFY2(r.err.startsWith("Systemfehler.  Code: " + QByteArray::number(ENOEXEC) + ".\r\n"), r.err);
}

void TestCliVersion::usage() {
    // Usage errors exit with 2, unlike the 1 of failed reads; an unknown option and a second FILE
    // both count as usage errors.
    QCOMPARE(Cli({"version", "--frobnicate"}).exitCode, 2);
    QCOMPARE(Cli({"version", "a", "b"}).exitCode, 2);
    QVERIFY(Cli({"--help"}).out.contains("version [--build] [FILE]"));
}

QTEST_GUILESS_MAIN(TestCliVersion)
#include "tst_cli_version.moc"
