// Runs the real kivviewer-cli writers (CSV and PDF export, a picture) against every kind of target:
// what each leaves on the disk, its messages and exit codes, and what a full disk, a signal or a
// killed earlier run leave behind.
#include "CliRun.h"

#include <QDateTime>
#include <QDir>
#include <QFile>
#include <QFileInfo>
#include <QMap>
#include <QTemporaryDir>
#include <QTest>
#include <csignal>
#include <sys/resource.h>
#include <sys/stat.h>
#include <unistd.h>

namespace {

// Ten header lines and enough points that every writer writes a few kilobytes.
QByteArray Report(int points) {
    QByteArray report = "VER,3.0\n1,2,3\nb\nc\nd\ne\nf\ng\nh\n";
    for (int i = 0; i < points; ++i)
        report += "PT,P" + QByteArray::number(i) + "," + QByteArray::number(i % 97) + ",2.5," +
                  QByteArray::number(i % 13) + "\n";
    return report;
}

QString WriteFile(const QString& path, const QByteArray& bytes) {
    QFile f(path);
    if (!f.open(QIODevice::WriteOnly) || f.write(bytes) != bytes.size())
        qFatal("cannot write %s", qPrintable(path));
    return path;
}

QByteArray Contents(const QString& path) {
    QFile file(path);
    return file.open(QIODevice::ReadOnly) ? file.readAll() : QByteArray("<missing>");
}

// The writer's arguments for a report and a target; the target's suffix is the writer's.
QStringList WriterArgs(const QString& writer, const QString& report, const QString& target) {
    if (writer == "csv" || writer == "pdf") return {"export", report, "--format", writer, "--out", target};
    return {"plot", report, "--x", "X", "--y", "Z", "--size", "320x200", "--out", target};
}

QByteArray Magic(const QString& writer) {
    return writer == "csv"   ? QByteArray("\xEF\xBB\xBFROWNO")
           : writer == "pdf" ? QByteArray("%PDF")
           : writer == "svg" ? QByteArray("<?xml")
                             : QByteArray("\x89PNG");
}

// What a folder holds: each entry's kind, permission bits and content (or where a link points).
QMap<QString, QString> Snapshot(const QString& folder) {
    QMap<QString, QString> entries;
    for (const QFileInfo& entry :
         QDir(folder).entryInfoList(QDir::AllEntries | QDir::Hidden | QDir::System | QDir::NoDotAndDotDot)) {
        struct stat status {};
        ::lstat(QFile::encodeName(entry.filePath()).constData(), &status);
        QString what = QString::number(status.st_mode, 8) + " ";
        if (entry.isSymLink())
            what += "-> " + entry.symLinkTarget();
        else if (entry.isFile())
            what += QString::fromLatin1(Contents(entry.filePath()).toHex());
        entries[entry.fileName()] = what;
    }
    return entries;
}

bool HasTemporary(const QString& folder) {
    for (const QString& name : QDir(folder).entryList(QDir::AllEntries | QDir::Hidden | QDir::System))
        if (name.contains(".kivtmp-")) return true;
    return false;
}

// A process that ran and is gone: its id is no one's now.
qint64 DeadProcessId() {
    QProcess gone;
    gone.start("true", {});
    gone.waitForStarted();
    const qint64 id = gone.processId();
    gone.waitForFinished();
    return id;
}

void SetModified(const QString& path, const QDateTime& when) {
    QFile file(path);
    if (!file.open(QIODevice::ReadWrite) || !file.setFileTime(when, QFileDevice::FileModificationTime))
        qFatal("cannot date %s", qPrintable(path));
}

} // namespace

class TestCliWrite : public QObject {
    Q_OBJECT
  private slots:
    void targets_data();
    void targets();
    void keepsModeAndOwner_data();
    void keepsModeAndOwner();
    void fullDisk_data();
    void fullDisk();
    void signalRemovesTheTemporary_data();
    void signalRemovesTheTemporary();
    void leftoversOfDeadRunsAreRemoved();
};

// Each kind of target against each writer: replaced whole, or refused at once with the reason
// and everything left as it was; never a temporary file left over.
void TestCliWrite::targets_data() {
    QTest::addColumn<QString>("writer");
    QTest::addColumn<QString>("kind");
    QTest::addColumn<int>("exitCode");
    QTest::addColumn<QString>("message"); // a part of stderr; empty: no failure there
    const QMap<QString, QPair<int, QString>> kinds{
        {"new name", {0, ""}},
        {"regular file", {0, ""}},
        {"read-only file", {2, "Die Datei ist schreibgeschützt."}},
        {"symlink to a file", {0, ""}},
        {"dangling symlink", {2, "Die symbolische Verknüpfung zeigt auf keine vorhandene Datei."}},
        {"hard link", {2, "Die Datei hat 2 Namen (harte Verknüpfungen), die beim Ersetzen getrennt würden."}},
        {"fifo", {2, "Das Ziel ist keine gewöhnliche Datei, sondern eine benannte Pipe."}},
        {"folder", {2, "Ordner"}},
        {"link to /dev/null", {2, "Das Ziel ist keine gewöhnliche Datei, sondern ein Gerät."}},
        {"249-byte name", {0, ""}},
        {"255-byte name", {0, ""}},
    };
    for (const QString writer : {"csv", "pdf", "png"})
        for (auto kind = kinds.begin(); kind != kinds.end(); ++kind)
            QTest::addRow("%s, %s", qPrintable(writer), qPrintable(kind.key()))
                << writer << kind.key() << kind->first << kind->second;
}

void TestCliWrite::targets() {
    QFETCH(QString, writer);
    QFETCH(QString, kind);
    QFETCH(int, exitCode);
    QFETCH(QString, message);
    QTemporaryDir dir;
    const QString report = WriteFile(dir.filePath("r.csv"), Report(200));
    QString name = "out." + writer;
    if (kind.endsWith("-byte name")) name = QString(kind.left(3).toInt() - name.size(), 'n') + name;
    const QString target = dir.filePath(name);
    QString written = target; // where the new content lands
    const QByteArray path = QFile::encodeName(target);
    if (kind == "regular file" || kind == "read-only file" || kind == "hard link") WriteFile(target, "old");
    if (kind == "read-only file")
        QVERIFY(QFile::setPermissions(target, QFile::ReadOwner | QFile::ReadGroup | QFile::ReadOther));
    if (kind == "hard link")
        QCOMPARE(::link(path.constData(), QFile::encodeName(dir.filePath("other")).constData()), 0);
    if (kind == "symlink to a file") {
        written = WriteFile(dir.filePath("real"), "old");
        QVERIFY(QFile::link("real", target));
    }
    if (kind == "dangling symlink") QVERIFY(QFile::link("nothing", target));
    if (kind == "fifo") QCOMPARE(::mkfifo(path.constData(), 0644), 0);
    if (kind == "folder") QVERIFY(QDir(dir.path()).mkdir(name));
    if (kind == "link to /dev/null") QVERIFY(QFile::link("/dev/null", target));
    const QMap<QString, QString> before = Snapshot(dir.path());

    // A pipe without a reader would hold a writer that opens it for good: the run must end.
    const CliResult r = RunCli(WriterArgs(writer, report, target));
    QCOMPARE(r.exitCode, exitCode);
    QVERIFY2(message.isEmpty() ? !r.err.contains("kann nicht") : QString::fromUtf8(r.err).contains(message),
             r.err.constData());
    QVERIFY(!HasTemporary(dir.path()));
    QMap<QString, QString> after = Snapshot(dir.path());
    if (exitCode != 0) {
        QCOMPARE(after, before);
        return;
    }
    QVERIFY(Contents(written).startsWith(Magic(writer)));
    if (kind == "symlink to a file") QCOMPARE(QFileInfo(target).symLinkTarget(), dir.filePath("real"));
    // Nothing but the written file changed.
    QMap<QString, QString> unchanged = before;
    unchanged.remove(QFileInfo(written).fileName());
    after.remove(QFileInfo(written).fileName());
    QCOMPARE(after, unchanged);
}

// The replaced file keeps its permission bits (never setuid or setgid), and as root its owner and
// group too.
void TestCliWrite::keepsModeAndOwner_data() {
    QTest::addColumn<QString>("writer");
    QTest::addColumn<int>("mode");
    QTest::addColumn<int>("expected");
    for (const QString writer : {"csv", "png"}) {
        QTest::addRow("%s, 0640", qPrintable(writer)) << writer << 0640 << 0640;
        QTest::addRow("%s, 0604", qPrintable(writer)) << writer << 0604 << 0604;
        QTest::addRow("%s, setuid dropped", qPrintable(writer)) << writer << 04755 << 0755;
        QTest::addRow("%s, setgid and sticky dropped", qPrintable(writer)) << writer << 03770 << 0770;
    }
}

void TestCliWrite::keepsModeAndOwner() {
    QFETCH(QString, writer);
    QFETCH(int, mode);
    QFETCH(int, expected);
    QTemporaryDir dir;
    const QString report = WriteFile(dir.filePath("r.csv"), Report(20));
    const QString target = WriteFile(dir.filePath("out." + writer), "old");
    const QByteArray path = QFile::encodeName(target);
    const bool root = ::geteuid() == 0;
    if (root) QCOMPARE(::chown(path.constData(), 1234, 5678), 0);
    QCOMPARE(::chmod(path.constData(), mode_t(mode)), 0);
    const CliResult r = RunCli(WriterArgs(writer, report, target));
    QCOMPARE(r.exitCode, 0);
    QVERIFY(Contents(target).startsWith(Magic(writer)));
    struct stat status {};
    QCOMPARE(::stat(path.constData(), &status), 0);
    QCOMPARE(int(status.st_mode & 07777), expected);
    if (root) {
        QCOMPARE(int(status.st_uid), 1234);
        QCOMPARE(int(status.st_gid), 5678);
    }
}

// Out of room part way (the file size limit in the writer's process): an error with the reason,
// and the old file or no file, never a cut one.
void TestCliWrite::fullDisk_data() {
    QTest::addColumn<QString>("writer");
    QTest::addColumn<bool>("replacing");
    QTest::addColumn<int>("exitCode");
    for (const bool replacing : {false, true}) {
        const char* what = replacing ? "replacing a file" : "new name";
        QTest::addRow("csv, %s", what) << "csv" << replacing << 1;
        QTest::addRow("pdf, %s", what) << "pdf" << replacing << 1;
        QTest::addRow("png, %s", what) << "png" << replacing << 2;
        QTest::addRow("svg, %s", what) << "svg" << replacing << 2;
        QTest::addRow("pdf picture, %s", what) << "pdf picture" << replacing << 2;
    }
}

void TestCliWrite::fullDisk() {
    QFETCH(QString, writer);
    QFETCH(bool, replacing);
    QFETCH(int, exitCode);
    QTemporaryDir dir;
    const QString report = WriteFile(dir.filePath("r.csv"), Report(2000));
    const bool picture = writer == "png" || writer == "svg" || writer == "pdf picture";
    const QString target = dir.filePath(writer == "pdf picture" ? "out.pdf" : "out." + writer);
    if (replacing) WriteFile(target, "old");
    QStringList args = picture ? WriterArgs("png", report, target) : WriterArgs(writer, report, target);
    QProcess process;
    process.setChildProcessModifier([] {
        rlimit limit{};
        ::getrlimit(RLIMIT_FSIZE, &limit);
        limit.rlim_cur = 2048; // every writer writes more
        ::signal(SIGXFSZ, SIG_IGN);
        ::setrlimit(RLIMIT_FSIZE, &limit);
    });
    process.start(KIV_BIN_DIR "/kivviewer-cli", args);
    QVERIFY(process.waitForFinished(60000));
    const QByteArray err = process.readAllStandardError();
    QCOMPARE(process.exitStatus(), QProcess::NormalExit);
    QCOMPARE(process.exitCode(), exitCode);
    QVERIFY2(err.contains("Auf dem Datenträger ist nicht genügend Speicherplatz vorhanden."),
             err.constData());
    QVERIFY2(err.contains(QFile::encodeName(target)), err.constData());
    QCOMPARE(Contents(target), replacing ? QByteArray("old") : QByteArray("<missing>"));
    QVERIFY(!HasTemporary(dir.path()));
}

// A run stopped by a signal while it writes removes its temporary file and ends as the signal
// ends a process; the target stays as it was.
void TestCliWrite::signalRemovesTheTemporary_data() {
    QTest::addColumn<int>("signalNumber");
    QTest::newRow("SIGTERM") << SIGTERM;
    QTest::newRow("SIGINT") << SIGINT;
    QTest::newRow("SIGHUP") << SIGHUP;
}

void TestCliWrite::signalRemovesTheTemporary() {
    QFETCH(int, signalNumber);
    QTemporaryDir dir;
    // Thousands of pages: the PDF is written for long enough to be caught at it.
    const QString report = WriteFile(dir.filePath("r.csv"), Report(300000));
    const QString target = WriteFile(dir.filePath("out.pdf"), "old");
    QProcess process;
    process.setChildProcessModifier([] {
        // Whatever the test's own parent ignores, the writer meets each signal as a user's would.
        for (const int s : {SIGTERM, SIGINT, SIGHUP})
            ::signal(s, SIG_DFL);
    });
    process.start(KIV_BIN_DIR "/kivviewer-cli", WriterArgs("pdf", report, target));
    QVERIFY(process.waitForStarted());
    QTRY_VERIFY_WITH_TIMEOUT(HasTemporary(dir.path()), 60000);
    QCOMPARE(::kill(pid_t(process.processId()), signalNumber), 0);
    QVERIFY(process.waitForFinished(60000));
    QCOMPARE(process.exitStatus(), QProcess::CrashExit); // ended by the signal, not done
    QVERIFY(!HasTemporary(dir.path()));
    QCOMPARE(Contents(target), QByteArray("old"));
}

// What a killed run left is removed by the next write into the folder once its process is gone
// and it has been quiet for a minute, or once it has been quiet for a day; nothing else is.
void TestCliWrite::leftoversOfDeadRunsAreRemoved() {
    QTemporaryDir dir;
    const QString report = WriteFile(dir.filePath("r.csv"), Report(20));
    const QString dead = QString::number(DeadProcessId());
    const QString live = QString::number(QCoreApplication::applicationPid());
    const QDateTime now = QDateTime::currentDateTime();
    struct Leftover {
        QString name;
        QDateTime modified;
        bool removed;
    };
    const QList<Leftover> leftovers{
        {".out.csv.kivtmp-" + dead + "-0000abcd", now.addSecs(-120), true},
        {".other.pdf.kivtmp-" + dead + "-0123abcd", now.addSecs(-120), true},
        {".out.csv.kivtmp-" + dead + "-0000abce", now.addSecs(-5),
         false}, // perhaps another host's, still writing
        {".out.csv.kivtmp-" + live + "-00000001", now.addSecs(-120), false},
        {".out.csv.kivtmp-" + live + "-00000002", now.addSecs(-25 * 3600), true},
        {"out.csv.kivtmp-" + dead + "-00000003", now.addSecs(-120), false}, // not hidden: the user's
        {".out.csv.kivtmp-" + dead + "-0000003", now.addSecs(-120), false},
        {".out.csv.12345678.part", now.addSecs(-25 * 3600), false},
    };
    for (const Leftover& leftover : leftovers) {
        SetModified(WriteFile(dir.filePath(leftover.name), "part"), leftover.modified);
    }
    const CliResult r = RunCli(WriterArgs("csv", report, dir.filePath("out.csv")));
    QCOMPARE(r.exitCode, 0);
    for (const Leftover& leftover : leftovers)
        QVERIFY2(QFileInfo::exists(dir.filePath(leftover.name)) != leftover.removed,
                 qPrintable(leftover.name));
}

QTEST_GUILESS_MAIN(TestCliWrite)
#include "tst_cli_write.moc"
