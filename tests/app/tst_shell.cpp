// The main window with its real settings store and about box: F1, and a run's settings read back by
// the next run.
#include "KivAbout.h"
#include "KivApplication.h"
#include "KivMain.h"

#include <QLabel>
#include <QSettings>
#include <QTableView>
#include <QTemporaryDir>
#include <QTest>
#include <memory>

namespace {

const QString WindowFixture = QStringLiteral(KIV_FIXTURES "/app/window.csv");

void ShowActive(QWidget& window) {
    window.show();
    window.activateWindow();
    QVERIFY(QTest::qWaitForWindowActive(&window));
}

} // namespace

class TestShell : public QObject {
    Q_OBJECT
    QStringList messages_;
    std::unique_ptr<QTemporaryDir> dir_;

  private slots:
    // Installs a collector in place of the error box once for every test, so failures pile up in
    // messages_ instead of blocking on a dialog; each test then checks the list.
    void initTestCase() {
        KivApplication::SetErrorBox([this](const QString& message, bool) { messages_ << message; });
    }
    void init() {
        messages_.clear();
        // A fresh temporary directory per test keeps one test's stored settings from being read
        // back by the next.
        dir_ = std::make_unique<QTemporaryDir>();
        QSettings::setPath(QSettings::NativeFormat, QSettings::UserScope, dir_->path());
    }

    void f1OpensOneMoreAboutBox() {
        TKivMainForm form;
        ShowActive(form);
        form.DBGrid->setFocus();
        // Shift+F1 and plain F1 are each expected to open their own about box, giving two in
        // total.
        QTest::keyClick(form.DBGrid, Qt::Key_F1, Qt::ShiftModifier);
        // Brings the main window back to the front, so the second key press reaches the grid
        // rather than the first box.
        ShowActive(form);
        form.DBGrid->setFocus();
        QTest::keyClick(form.DBGrid, Qt::Key_F1);
        const QList<TKivAboutBox*> boxes = form.findChildren<TKivAboutBox*>();
        QCOMPARE(boxes.size(), 2);
        for (const TKivAboutBox* box : boxes) {
            QVERIFY(box->isVisible());
            QCOMPARE(box->LVersionText->text(), QString(KIV_VERSION)); // this test program's own record
        }
        QVERIFY(messages_.isEmpty());
    }

    void settingsSurviveTheRun() {
        QPoint framePos;
        {
            TKivMainForm form;
            ShowActive(form);
            form.OpenFile(WindowFixture);
            // Loading finishes asynchronously, so this polls until it is done before the geometry
            // is set.
            QTRY_VERIFY(!form.Loading());
            form.setGeometry(60, 70, 700, 500);
            // pos() gives the frame's corner, while setGeometry placed the client area; the next
            // run must restore both.
            framePos = form.pos();
            QVERIFY(form.close());
        }
        // A second window in the same run reads the settings written when the first one closed.
        TKivMainForm next;
        QCOMPARE(next.RecentFiles(), QStringList{WindowFixture});
        // The frame goes back where it was, and so does the client area inside it.
        QCOMPARE(next.pos(), framePos);
        QCOMPARE(next.size(), QSize(700, 500));
        ShowActive(next);
        QCOMPARE(next.geometry(), QRect(60, 70, 700, 500));
        QVERIFY(messages_.isEmpty());
    }

    void storeThatCannotBeWrittenStillCloses() {
        QFile blocker(dir_->filePath("blocker"));
        QVERIFY(blocker.open(QIODevice::WriteOnly));
        blocker.close();
        // Points the user settings path at an ordinary file, so the store cannot be created
        // beneath it.
        QSettings::setPath(QSettings::NativeFormat, QSettings::UserScope, blocker.fileName());
        TKivMainForm form;
        ShowActive(form);
        form.OpenFile(WindowFixture);
        QTRY_VERIFY(!form.Loading());
        QVERIFY(form.close());
        // Closing must still succeed, with exactly this one error reported.
        QCOMPARE(messages_, QStringList{"Erzeugung von Schlüssel RecentFiles misslungen"});
        QVERIFY(!form.isVisible());
        messages_.clear();
        // Restores the writable path for any test that runs after this one.
        QSettings::setPath(QSettings::NativeFormat, QSettings::UserScope, dir_->path());
    }
};

int main(int argc, char** argv) {
    KivApplication app(argc, argv);
    TestShell test;
    QTEST_SET_MAIN_SOURCE_PATH
    return QTest::qExec(&test, argc, argv);
}
#include "tst_shell.moc"
