// The report session's rules of open, reload, cancel and selection, without widgets.
#include "Condition.h"
#include "FileWatch.h"
#include "HandlerEdge.h"
#include "LoadError.h"
#include "ReportSession.h"

#include <QFile>
#include <QSignalSpy>
#include <QTemporaryDir>
#include <QDir>
#include <QTest>
#include <QTimer>
#include <cstring>
#include <fcntl.h>
#include <sys/socket.h>
#include <sys/stat.h>
#include <sys/un.h>
#include <unistd.h>

namespace {

const QString Fixture = QStringLiteral(KIV_FIXTURES "/app/window.csv");

QByteArray FixtureBytes() {
    QFile file(Fixture);
    return file.open(QIODevice::ReadOnly) ? file.readAll() : QByteArray();
}

bool Write(const QString& path, const QByteArray& bytes) {
    QFile file(path);
    return file.open(QIODevice::WriteOnly | QIODevice::Truncate) && file.write(bytes) == bytes.size();
}

bool Open(ReportSession& session, const QString& path) {
    session.Open(path);
    // Generous: a sanitizer build on a busy machine loads the bigger files slowly.
    return QTest::qWaitFor([&] { return !session.Loading(); }, 60000);
}

} // namespace

class TestReportSession : public QObject {
    Q_OBJECT
    QTemporaryDir dir_;
    QString Path(const char* name) const { return dir_.filePath(QString::fromLatin1(name)); }

  private slots:
    void initTestCase() {
        // Handler failures would go to the application's box; here they fail the test.
        HandlerEdge::SetReport([] {
            try {
                throw;
            } catch (const std::exception& e) {
                QFAIL(e.what());
            }
        });
    }

    void openSwapsInWholeAndSignalsInOrder() {
        ReportSession session;
        QStringList order;
        connect(&session, &ReportSession::rowsAboutToReset, this, [&] {
            order << QStringLiteral("about %1").arg(session.Table().TotalRowCount());
        });
        connect(&session, &ReportSession::rowsReset, this,
                [&] { order << QStringLiteral("reset %1").arg(session.Table().TotalRowCount()); });
        connect(&session, &ReportSession::loaded, this, [&](const QString& path, ReportSession::LoadKind kind) {
            order << QStringLiteral("loaded %1 %2").arg(path == Fixture).arg(int(kind));
        });
        QVERIFY(Open(session, Fixture));
        QCOMPARE(order, (QStringList{"about 0", "reset 12", "loaded 1 0"}));
        QCOMPARE(session.Path(), Fixture);
        QCOMPARE(session.CurrentRow(), size_t(0));
        QVERIFY(session.Selection().Empty());
    }

    // A failed or cancelled open leaves the shown report, its path and its watch as they were.
    void failedOpenKeepsShownReport() {
        ReportSession session;
        QVERIFY(Open(session, Fixture));
        QSignalSpy failed(&session, &ReportSession::loadFailed);
        QSignalSpy resets(&session, &ReportSession::rowsReset);
        const QString broken = QStringLiteral(KIV_FIXTURES "/utf16-single-byte.csv");
        QVERIFY(Open(session, broken));
        QCOMPARE(failed.size(), 1);
        QCOMPARE(failed[0][0].toString(), broken);
        QCOMPARE(resets.size(), 0);
        QCOMPARE(session.Path(), Fixture);
        QCOMPARE(session.Watch().Path(), Fixture);
        QCOMPARE(session.Table().TotalRowCount(), size_t(12));
    }

    void cancelKeepsShownReport() {
        const QString big = Path("big.csv");
        QVERIFY(Write(big, FixtureBytes().repeated(50000)));
        ReportSession session;
        QVERIFY(Open(session, Fixture));
        QSignalSpy cancelled(&session, &ReportSession::loadCancelled);
        QSignalSpy resets(&session, &ReportSession::rowsReset);
        session.Open(big);
        QVERIFY(session.Loading());
        QCOMPARE(session.LoadingPath(), big);
        session.Cancel();
        QVERIFY(!session.Loading());
        QCOMPARE(cancelled.size(), 1);
        QTest::qWait(0);
        QCOMPARE(resets.size(), 0);
        QCOMPARE(session.Path(), Fixture);
        // A later load is not held up by the cancelled one.
        QVERIFY(Open(session, big));
        QCOMPARE(session.Table().TotalRowCount(), size_t(12 * 50000));
    }

    void foregroundOpenRaises() {
        ReportSession session;
        session.SetBackground(false);
        session.Open(Fixture);
        QCOMPARE(session.Table().TotalRowCount(), size_t(12));
        QVERIFY_THROWS_EXCEPTION(kiv::LoadError, session.Open(QStringLiteral(KIV_FIXTURES "/utf16-single-byte.csv")));
        QCOMPARE(session.Path(), Fixture);
    }

    // Selection and cursor hold table rows: a filter leaves them, a reload keeps what still
    // exists, an open starts afresh.
    void selectionAcrossResets() {
        const QString report = Path("report.csv");
        QVERIFY(Write(report, FixtureBytes()));
        ReportSession session;
        session.Watch().Watch({}); // reloads only when asked
        QVERIFY(Open(session, report));
        QSignalSpy selections(&session, &ReportSession::selectionChanged);
        QSignalSpy cursors(&session, &ReportSession::currentRowChanged);
        kiv::RowSelection rows;
        rows.Add(2);
        rows.AddRange(8, 12);
        session.SetSelection(rows);
        session.SetSelection(rows); // unchanged: no signal
        QCOMPARE(selections.size(), 1);
        session.SetCurrentRow(9);
        QCOMPARE(cursors.size(), 1);
        QCOMPARE(cursors[0][0].value<size_t>(), size_t(9));
        session.SetCurrentRow(99); // past the end: none
        QCOMPARE(session.CurrentRow(), kiv::MeasurementTable::npos);
        session.SetCurrentRow(9);

        session.SetFilter("CIR");
        QCOMPARE(session.Selection(), rows);
        QCOMPARE(session.Table().RecordCount(), size_t(1));
        session.SetFilter("");

        QVERIFY(Write(report, FixtureBytes().left(FixtureBytes().indexOf("\n", 200) + 1)));
        session.Reload();
        QVERIFY(QTest::qWaitFor([&] { return !session.Loading(); }, 10000));
        const size_t rowsLeft = session.Table().TotalRowCount();
        QVERIFY(rowsLeft < 12 && rowsLeft > 2);
        kiv::RowSelection kept;
        kept.Add(2);
        kept.AddRange(8, std::max<size_t>(rowsLeft, 8));
        QCOMPARE(session.Selection(), kept);

        QVERIFY(Open(session, Fixture));
        QVERIFY(session.Selection().Empty());
        QCOMPARE(session.CurrentRow(), size_t(0));
    }

    void changedFileReloadsByItself() {
        const QString report = Path("watched.csv");
        QVERIFY(Write(report, FixtureBytes()));
        ReportSession session;
        QVERIFY(Open(session, report));
        QSignalSpy loaded(&session, &ReportSession::loaded);
        QVERIFY(Write(report, FixtureBytes().replace("PLN,E1", "ZZZ,E1") + "PT,P9\r\n"));
        QTRY_COMPARE_WITH_TIMEOUT(session.Table().TotalRowCount(), size_t(13), 10000);
        QVERIFY(!loaded.isEmpty());
    }

    void closeEmpties() {
        ReportSession session;
        QVERIFY(Open(session, Fixture));
        session.Close();
        QCOMPARE(session.Table().TotalRowCount(), size_t(0));
        QVERIFY(session.Path().isEmpty());
        QCOMPARE(session.CurrentRow(), kiv::MeasurementTable::npos);
    }

    // Nothing that is not a regular file is read: each is refused at once, in German, naming it
    // and saying what it is; the shown report stays.
    void refusesWhatIsNotARegularFile_data() {
        QTest::addColumn<QString>("kind");
        QTest::addColumn<QString>("said");
        QTest::newRow("FIFO without writer") << "fifo" << "ist eine benannte Pipe (FIFO)";
        QTest::newRow("FIFO with writer") << "fifo+writer" << "ist eine benannte Pipe (FIFO)";
        QTest::newRow("/dev/zero") << "zero" << "ist ein zeichenorientiertes Gerät";
        QTest::newRow("folder") << "folder" << "ist ein Ordner, keine Datei.";
        QTest::newRow("socket") << "socket" << "ist ein Socket";
        QTest::newRow("link loop") << "loop" << "ist ein Verweis, der im Kreis führt.";
        QTest::newRow("dangling link") << "dangling" << "ist ein Verweis auf eine Datei, die es nicht gibt.";
        QTest::newRow("missing") << "missing" << "nicht gefunden.";
    }
    void refusesWhatIsNotARegularFile() {
        QFETCH(QString, kind);
        QFETCH(QString, said);
        QTemporaryDir dir;
        QString path = dir.filePath(QStringLiteral("target"));
        const QByteArray file = QFile::encodeName(path);
        int writer = -1, socketFd = -1;
        if (kind.startsWith(QLatin1String("fifo"))) {
            QCOMPARE(::mkfifo(file, 0600), 0);
            if (kind.endsWith(QLatin1String("writer"))) {
                int reader = ::open(file, O_RDONLY | O_NONBLOCK); // lets the writer's open return
                writer = ::open(file, O_WRONLY | O_NONBLOCK);
                ::close(reader);
                QVERIFY(writer >= 0);
            }
        } else if (kind == QLatin1String("zero")) {
            path = QStringLiteral("/dev/zero");
        } else if (kind == QLatin1String("folder")) {
            path = dir.path();
        } else if (kind == QLatin1String("socket")) {
            socketFd = ::socket(AF_UNIX, SOCK_STREAM, 0);
            sockaddr_un address{};
            address.sun_family = AF_UNIX;
            std::strncpy(address.sun_path, file.constData(), sizeof(address.sun_path) - 1);
            QCOMPARE(::bind(socketFd, reinterpret_cast<sockaddr*>(&address), sizeof(address)), 0);
        } else if (kind == QLatin1String("loop")) {
            QCOMPARE(::symlink(file.constData(), file.constData()), 0);
        } else if (kind == QLatin1String("dangling")) {
            QCOMPARE(::symlink(QFile::encodeName(dir.filePath("gone")).constData(), file.constData()), 0);
        }
        ReportSession session;
        QVERIFY(Open(session, Fixture));
        QSignalSpy failed(&session, &ReportSession::loadFailed);
        QVERIFY(Open(session, path));
        QCOMPARE(failed.size(), 1);
        try {
            std::rethrow_exception(failed[0][1].value<std::exception_ptr>());
        } catch (const kiv::LoadError& e) {
            const QString text = QString::fromUtf8(e.what());
            QVERIFY2(text.contains(said) && text.contains(QDir(path).absolutePath()), e.what());
        }
        QCOMPARE(session.Path(), Fixture);
        QCOMPARE(session.Table().TotalRowCount(), size_t(12));
        if (writer >= 0) ::close(writer);
        if (socketFd >= 0) ::close(socketFd);
    }

    // A line appended while the report is first loaded is shown: the watch starts from what the
    // load read, not from the file as it is when the rows come in.
    void lineAppendedDuringFirstLoadIsShown() {
        const QString report = Path("growing.csv");
        QVERIFY(Write(report, FixtureBytes().repeated(20000)));
        ReportSession session;
        session.Open(report);
        QFile file(report);
        QVERIFY(file.open(QIODevice::Append));
        QVERIFY(file.write("PT,LAST\r\n") > 0);
        file.close();
        QTRY_COMPARE_WITH_TIMEOUT(session.Table().TotalRowCount(), size_t(12 * 20000 + 1), 20000);
    }

    // A report that changes on disk is followed: one that only grew by reading and splitting what
    // was appended (its rows come as rowsAppended, or, when its last line had no break yet, as a
    // reset), anything else by reading it whole. Either way the rows end as one load of the file.
    void followsChangesOnDisk_data() {
        QTest::addColumn<QByteArray>("before");
        QTest::addColumn<QByteArray>("after");
        QTest::addColumn<QString>("how"); // write, rename
        QTest::addColumn<QString>("expected"); // appended, split again, read whole
        const QByteArray fixture = FixtureBytes();
        QTest::newRow("plain append") << fixture << fixture + "PT,P9\r\nCIR,C9\r\n" << "write" << "appended";
        QTest::newRow("text block open at the old end")
            << fixture + "TXT,T,,,,,,,,3\r\nfirst\r\n" << fixture + "TXT,T,,,,,,,,3\r\nfirst\r\nPT,in\r\n,x\r\nPT,out\r\n"
            << "write" << "appended";
        QTest::newRow("last line completed") << fixture + "CI" << fixture + "CIR,C9\r\nPT,1\r\n" << "write" << "split again";
        QTest::newRow("CR at the old end") << fixture + "PT,1\r" << fixture + "PT,1\r\nPT,2\r\n" << "write" << "appended";
        QTest::newRow("UTF-8 character cut")
            << QByteArray("\xEF\xBB\xBFPT,\xC3") << QByteArray("\xEF\xBB\xBFPT,\xC3\xA4\r\nPT,2\r\n") << "write" << "split again";
        QTest::newRow("NUL in the append") << fixture << fixture + QByteArray("PT,9\0PT,10\r\n", 13) << "write" << "appended";
        QTest::newRow("rewritten, same length") << fixture << QByteArray(fixture).replace("PLN,E1", "ZZZ,E1") << "write"
                                               << "read whole";
        QTest::newRow("shrunk") << fixture + "PT,P9\r\n" << fixture << "write" << "read whole";
        QTest::newRow("replaced by a rename") << fixture << fixture + "PT,P9\r\n" << "rename" << "read whole";
        QTest::newRow("truncated and written again, longer")
            << fixture << "PT,Q1\r\n" + fixture + "PT,Q2\r\n" << "truncate" << "read whole";
        // A measuring program updates its header or a count in place while it appends: a line in the
        // first 64 KiB changed, more than 64 KiB before the old end.
        QByteArray longReport = fixture;
        for (int i = 0; longReport.size() < 200000; ++i)
            longReport += "PT,P" + QByteArray::number(i) + ",1.5,2.5,3.5\r\n";
        QByteArray headerUpdated = longReport;
        headerUpdated.replace(headerUpdated.indexOf("PLN,E1"), 6, "ZZZ,E1");
        QTest::newRow("first 64 KiB rewritten, then appended")
            << longReport << headerUpdated + "PT,N1\r\nPT,N2\r\n" << "write" << "read whole";
        QTest::newRow("appended behind 200 KB") << longReport << longReport + "PT,N1\r\n" << "write" << "appended";
    }
    void followsChangesOnDisk() { Follow(nullptr); }
    // A condition holds for the rows a followed file gains, whichever way they come.
    void conditionHoldsForFollowedRows_data() { followsChangesOnDisk_data(); }
    void conditionHoldsForFollowedRows() { Follow(std::make_shared<kiv::Condition>(R"(FEATNAME != "P2")")); }

    void Follow(std::shared_ptr<const kiv::Condition> condition) {
        QFETCH(QByteArray, before);
        QFETCH(QByteArray, after);
        QFETCH(QString, how);
        QFETCH(QString, expected);
        const QString report = Path("followed.csv");
        QVERIFY(Write(report, before));
        ReportSession session;
        session.SetFilter("P*");
        QVERIFY(Open(session, report));
        if (condition) {
            session.SetCondition(condition);
            QTRY_VERIFY(!session.Narrowing());
            QCOMPARE(session.AppliedCondition(), condition);
        }
        QSignalSpy appended(&session, &ReportSession::rowsAppended);
        QSignalSpy reset(&session, &ReportSession::rowsReset);
        QSignalSpy started(&session, &ReportSession::loadStarted);
        const size_t shownBefore = session.Table().RecordCount();
        if (how == QLatin1String("rename")) {
            const QString next = Path("followed.new");
            QVERIFY(Write(next, after));
            QVERIFY(::rename(QFile::encodeName(next).constData(), QFile::encodeName(report).constData()) == 0);
        } else if (how == QLatin1String("truncate")) {
            QVERIFY(Write(report, after));
        } else {
            QFile file(report);
            // In place, as a measuring program writes: the same file, never truncated when it grows.
            QVERIFY(file.open(after.startsWith(before) ? QIODevice::Append : QIODevice::ReadWrite));
            QVERIFY(file.write(after.startsWith(before) ? after.mid(before.size()) : after) > 0);
            if (after.size() < before.size()) QVERIFY(file.resize(after.size()));
            file.close();
        }
        kiv::MeasurementTable whole;
        whole.SetFilter("P*");
        whole.LoadFromBytes(kiv::ByteBuffer(std::string_view(after.constData(), size_t(after.size()))));
        if (condition) whole.ShowOnly(whole.RowsWhere("P*", *condition));
        QSignalSpy& awaited = expected == QLatin1String("appended") ? appended
                              : expected == QLatin1String("split again") ? reset
                                                                          : started;
        QTRY_VERIFY_WITH_TIMEOUT(!awaited.isEmpty(), 10000);
        QTRY_VERIFY(!session.Loading());
        QCOMPARE(session.Table().FileBytes(), uint64_t(after.size()));
        QCOMPARE(session.Table().TotalRowCount(), whole.TotalRowCount());
        for (size_t row = 0; row < whole.TotalRowCount(); ++row) {
            QCOMPARE(session.Table().Row(row).Span(), whole.Row(row).Span());
            QCOMPARE(session.Table().Row(row).RecordType(), whole.Row(row).RecordType());
        }
        QCOMPARE(session.Table().RecordCount(), whole.RecordCount());
        for (size_t record = 0; record < whole.RecordCount(); ++record)
            QCOMPARE(session.Table().Record(record).RowNo(), whole.Record(record).RowNo());
        QCOMPARE(session.Table().FilledColumnCounts(), whole.FilledColumnCounts());
        if (expected == QLatin1String("appended")) {
            QVERIFY(started.isEmpty());
            QVERIFY(reset.isEmpty());
            QCOMPARE(appended.size(), 1);
            QCOMPARE(appended[0][0].value<size_t>(), shownBefore);
            QCOMPARE(appended[0][1].value<size_t>(), whole.RecordCount() - shownBefore);
        } else if (expected == QLatin1String("split again")) {
            QVERIFY(started.isEmpty());
            QVERIFY(appended.isEmpty());
            QCOMPARE(reset.size(), 1);
            QCOMPARE(session.LastResetKind(), ReportSession::LoadKind::AutoReload);
        } else {
            QVERIFY(!started.isEmpty());
            QCOMPARE(started[0][1].value<ReportSession::LoadKind>(), ReportSession::LoadKind::AutoReload);
        }
    }

    // A writer that never pauses is followed as it writes, at the cost of what it appends.
    void writerThatNeverPausesIsFollowed() {
        const QString report = Path("busy.csv");
        QVERIFY(Write(report, FixtureBytes()));
        ReportSession session;
        QVERIFY(Open(session, report));
        QSignalSpy started(&session, &ReportSession::loadStarted);
        QFile file(report);
        QVERIFY(file.open(QIODevice::Append | QIODevice::Unbuffered));
        QTimer writer;
        int written = 0;
        connect(&writer, &QTimer::timeout, this, [&] {
            file.write("PT,P,1,2,3\r\n");
            ++written;
        });
        writer.start(50);
        // Well before the writer stops, rows it wrote are shown.
        QTRY_VERIFY_WITH_TIMEOUT(session.Table().TotalRowCount() > 12 + 5, 10000);
        QVERIFY(written < 150);
        writer.stop();
        file.close();
        QTRY_COMPARE_WITH_TIMEOUT(session.Table().TotalRowCount(), size_t(12 + written), 10000);
        QVERIFY(started.isEmpty());
    }

    // A line still being written is not shown while the writer goes on: only whole lines come in,
    // and the last line, never ended, once the writer has been quiet.
    void unfinishedLineWaitsWhileTheWriterGoesOn() {
        const QString report = Path("halfway.csv");
        QVERIFY(Write(report, FixtureBytes()));
        ReportSession session;
        QVERIFY(Open(session, report));
        QSignalSpy started(&session, &ReportSession::loadStarted);
        QFile file(report);
        QVERIFY(file.open(QIODevice::Append | QIODevice::Unbuffered));
        // Every write ends inside a line: the rest of one line and the start of the next.
        QByteArray written = "PT,P0,15";
        file.write(written);
        int lines = 0;
        bool writing = true;
        QStringList shownHalfway;
        const auto look = [&](auto&&...) {
            if (writing && session.Table().EndsInsideLine())
                shownHalfway << QString::fromLatin1(session.Table().Row(session.Table().TotalRowCount() - 1).Span());
        };
        connect(&session, &ReportSession::rowsAppended, this, look);
        connect(&session, &ReportSession::rowsReset, this, look);
        QTimer writer;
        connect(&writer, &QTimer::timeout, this, [&] {
            const QByteArray piece = ".25,2,3\r\nPT,P" + QByteArray::number(++lines) + ",15";
            file.write(piece);
            written += piece;
        });
        writer.start(40);
        // Rows come in while the writer goes on.
        QTRY_VERIFY_WITH_TIMEOUT(session.Table().TotalRowCount() > 12 + 5, 10000);
        writing = false;
        writer.stop();
        file.close();
        QVERIFY2(shownHalfway.isEmpty(), qPrintable(shownHalfway.join(QLatin1Char('|'))));
        // Quiet now: the line without its end is shown as a load shows it.
        QTRY_COMPARE_WITH_TIMEOUT(session.Table().TotalRowCount(), size_t(12 + lines + 1), 10000);
        const kiv::RowView last = session.Table().Row(session.Table().TotalRowCount() - 1);
        QCOMPARE(last.Text(3), std::string_view("15"));
        QCOMPARE(session.Table().FileBytes(), uint64_t(FixtureBytes().size() + written.size()));
        QVERIFY(started.isEmpty());
    }

    // Escape stops loads, never the reading of what a followed report gained.
    void cancelLeavesTheFollowRead() {
        const QString report = Path("followed-cancel.csv");
        QVERIFY(Write(report, FixtureBytes()));
        ReportSession session;
        QVERIFY(Open(session, report));
        QSignalSpy cancelled(&session, &ReportSession::loadCancelled);
        int cancelsDuringRead = 0;
        // After the session's own handler: the read of what was appended is running now.
        connect(&session.Watch(), &FileWatch::changed, this, [&] {
            if (!session.Loading()) return;
            ++cancelsDuringRead;
            session.Cancel();
        });
        QFile file(report);
        QVERIFY(file.open(QIODevice::Append));
        QVERIFY(file.write("PT,P9\r\nPT,P10\r\n") > 0);
        file.close();
        QTRY_COMPARE_WITH_TIMEOUT(session.Table().TotalRowCount(), size_t(14), 10000);
        QVERIFY(cancelsDuringRead > 0);
        QVERIFY(cancelled.isEmpty());
        // A load is still stopped.
        session.Reload();
        QVERIFY(session.Loading());
        session.Cancel();
        QCOMPARE(cancelled.size(), 1);
    }

    // More rows than the grid can reach are refused with the limit, not shown as a blank grid.
    void refusesRowsPastTheLimit() {
        ReportSession session;
        session.SetRowLimit(11);
        QSignalSpy failed(&session, &ReportSession::loadFailed);
        QVERIFY(Open(session, Fixture));
        QCOMPARE(failed.size(), 1);
        try {
            std::rethrow_exception(failed[0][1].value<std::exception_ptr>());
        } catch (const kiv::LoadError& e) {
            QVERIFY2(QString::fromUtf8(e.what()).endsWith(QStringLiteral("hat 12 Zeilen; Kiv Viewer zeigt höchstens 11 Zeilen.")), e.what());
        }
        QVERIFY(session.Path().isEmpty());
        session.SetRowLimit(12);
        QVERIFY(Open(session, Fixture));
        QCOMPARE(session.Table().TotalRowCount(), size_t(12));
    }

    // A cancelled load never holds up the next one, nor the session's end.
    void cancelledLoadDoesNotDelayTheNext() {
        const QString big = Path("big3.csv");
        QVERIFY(Write(big, FixtureBytes().repeated(100000)));
        ReportSession session;
        session.Open(big);
        session.Open(Fixture); // replaces it at once
        QVERIFY(Open(session, Fixture));
        QCOMPARE(session.Table().TotalRowCount(), size_t(12));
        QCOMPARE(session.Path(), Fixture);
    }

    // A condition is tested on a worker and shows its rows in one reset of kind Filter, together
    // with the filter, which then goes through the same test; without it the filter alone holds.
    void conditionNarrowsTogetherWithTheFilter() {
        ReportSession session;
        QVERIFY(Open(session, Fixture));
        QSignalSpy resets(&session, &ReportSession::rowsReset);
        QSignalSpy changed(&session, &ReportSession::conditionChanged);
        const auto condition = std::make_shared<kiv::Condition>(R"(FEATNAME = "P*" or X > 10)");
        session.SetCondition(condition);
        QVERIFY(session.Narrowing());
        QCOMPARE(resets.size(), 0); // nothing changes before every row is tested
        QTRY_COMPARE(changed.size(), 1);
        QCOMPARE(resets.size(), 1);
        QCOMPARE(session.LastResetKind(), ReportSession::LoadKind::Filter);
        QCOMPARE(session.Table().RecordCount(), size_t(9)); // P1 .. P8 and the CIR row
        QVERIFY(session.Table().Narrowed());
        QCOMPARE(session.CurrentRow(), size_t(1));
        session.SetFilter("CIR");
        QTRY_VERIFY(!session.Narrowing());
        QCOMPARE(session.Table().Filter(), std::string("CIR"));
        QCOMPARE(session.Table().RecordCount(), size_t(1));
        QCOMPARE(session.Table().Record(0).RowNo(), 10);
        session.SetFilter("PLN");
        QTRY_VERIFY(!session.Narrowing());
        QCOMPARE(session.Table().RecordCount(), size_t(0));
        QCOMPARE(session.AppliedCondition(), condition);
        session.SetCondition(nullptr);
        QVERIFY(!session.Narrowing());
        QCOMPARE(changed.size(), 2);
        QVERIFY(!session.Table().Narrowed());
        QCOMPARE(session.Table().RecordCount(), size_t(1));
    }

    // A filter set while a condition is applied is tested with it; a load meanwhile gets that
    // filter, and a cancel keeps the one shown.
    void filterWithConditionOutlivesALoad() {
        ReportSession session;
        QVERIFY(Open(session, Fixture));
        session.SetCondition(std::make_shared<kiv::Condition>(R"(FEATNAME != "P1")"));
        QTRY_VERIFY(!session.Narrowing());
        session.SetFilter("CIR");
        QVERIFY(session.Narrowing());
        QVERIFY(Open(session, Fixture));
        QTRY_VERIFY(!session.Narrowing());
        QCOMPARE(session.Table().Filter(), std::string("CIR"));
        QCOMPARE(session.Table().RecordCount(), size_t(1));
        session.SetFilter("PT");
        session.Cancel();
        QCOMPARE(session.Table().Filter(), std::string("CIR"));
        session.Reload();
        QTRY_VERIFY(!session.Loading());
        QCOMPARE(session.Table().Filter(), std::string("CIR"));
        session.SetFilter("PT");
        QTRY_VERIFY(!session.Narrowing());
        QCOMPARE(session.Table().RecordCount(), size_t(7)); // P2 .. P8
    }

    // Cancelling a condition's test shows the rows as they were, with their condition; closing or
    // destroying the session during one stops it.
    void cancelledConditionKeepsTheRowsShown() {
        const QString big = Path("big-condition.csv");
        QVERIFY(Write(big, FixtureBytes().repeated(50000)));
        ReportSession session;
        QVERIFY(Open(session, big));
        const auto first = std::make_shared<kiv::Condition>(R"(TYPE = "CIR")");
        session.SetCondition(first);
        QTRY_VERIFY(!session.Narrowing());
        QCOMPARE(session.Table().RecordCount(), size_t(50000));
        QSignalSpy resets(&session, &ReportSession::rowsReset);
        QSignalSpy ended(&session, &ReportSession::narrowingEnded);
        session.SetCondition(std::make_shared<kiv::Condition>("abs(Z) > 2"));
        QVERIFY(session.Narrowing());
        QVERIFY(session.NarrowingProgress());
        session.Cancel();
        QVERIFY(!session.Narrowing());
        QCOMPARE(ended.size(), 1);
        QTest::qWait(20);
        QCOMPARE(resets.size(), 0);
        QCOMPARE(session.AppliedCondition(), std::shared_ptr<const kiv::RowTest>(first));
        QCOMPARE(session.Table().RecordCount(), size_t(50000));
        // The next report is narrowed by the condition too, on the load's worker.
        QVERIFY(Open(session, Fixture));
        QCOMPARE(session.Table().RecordCount(), size_t(1));
        QCOMPARE(session.Table().Record(0).RowNo(), 10);
        {
            ReportSession going;
            QVERIFY(Open(going, big));
            going.SetCondition(std::make_shared<kiv::Condition>("abs(Z) > 2"));
            QVERIFY(going.Narrowing());
        }
        QTest::qWait(10);
    }

    // The session may go while its load runs: nothing of it arrives afterwards.
    void destroyedDuringLoad() {
        const QString big = Path("big2.csv");
        QVERIFY(Write(big, FixtureBytes().repeated(50000)));
        {
            ReportSession session;
            session.Open(big);
            QVERIFY(session.Loading());
        }
        QTest::qWait(10);
    }
};

QTEST_GUILESS_MAIN(TestReportSession)
#include "tst_reportsession.moc"
