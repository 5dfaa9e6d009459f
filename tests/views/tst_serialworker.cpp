// The panes' worker thread: posted work runs in order, one at a time, and nothing posted is lost
// when the worker ends.
#include "SerialWorker.h"

#include <QTest>
#include <atomic>
#include <memory>
#include <vector>

using kiv::SerialWorker;

class TestSerialWorker : public QObject {
    Q_OBJECT
  private slots:
    void runsInOrderAndWaits();
    void endingRunsWhatIsPosted();
};

void TestSerialWorker::runsInOrderAndWaits() {
    SerialWorker worker;
    std::vector<int> ran; // plain: only the worker writes it, the test reads after WaitForDone
    std::atomic<int> running{0};
    std::atomic<bool> overlapped{false};
    for (int i = 0; i < 200; ++i)
        worker.Post([&, i] {
            if (running.fetch_add(1) != 0) overlapped = true;
            ran.push_back(i);
            running.fetch_sub(1);
        });
    worker.WaitForDone();
    QCOMPARE(ran.size(), size_t(200));
    for (int i = 0; i < 200; ++i)
        QCOMPARE(ran[size_t(i)], i);
    QVERIFY(!overlapped);
    // Waiting with nothing posted returns at once, and the worker takes work again afterwards.
    worker.WaitForDone();
    worker.Post([&] { ran.push_back(-1); });
    worker.WaitForDone();
    QCOMPARE(ran.back(), -1);
}

void TestSerialWorker::endingRunsWhatIsPosted() {
    auto count = std::make_shared<int>(0);
    {
        SerialWorker worker;
        for (int i = 0; i < 50; ++i)
            worker.Post([count] { ++*count; });
    }
    QCOMPARE(*count, 50);
    QCOMPARE(count.use_count(), 1L); // the posted copies went with the work
}

QTEST_GUILESS_MAIN(TestSerialWorker)
#include "tst_serialworker.moc"
