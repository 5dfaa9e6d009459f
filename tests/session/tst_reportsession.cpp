// The report session's rules of open, reload, cancel and selection, without widgets.
#include "FileWatch.h"
#include "HandlerEdge.h"
#include "LoadError.h"
#include "ReportSession.h"

#include <QFile>
#include <QSignalSpy>
#include <QTemporaryDir>
#include <QTest>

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
    return QTest::qWaitFor([&] { return !session.Loading(); }, 10000);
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
        QVERIFY(Write(report, FixtureBytes() + "PT,P9\r\n"));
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
