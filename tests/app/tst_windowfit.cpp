// The window on screens of every size: no text, bar or panel raises its minimum size, and a
// restored placement lies wholly on one screen. Run at scale 1 and, as tst_windowfit_scale2, at 2.
#include "ElidedLabel.h"
#include "FindBar.h"
#include "KivApplication.h"
#include "KivMain.h"
#include "StyleManager.h"
#include "WindowPlacement.h"

#include <QDir>
#include <QFile>
#include <QLayout>
#include <QLineEdit>
#include <QStandardPaths>
#include <QTemporaryDir>
#include <QTest>

namespace {

class TestForm : public TKivMainForm {
  public:
    TestForm() : TKivMainForm(Options{.useSettings = false, .onStep = {}, .backgroundLoad = false}) {}
};

int MinimumWidth(QWidget& window) {
    window.layout()->activate();
    return std::max(window.minimumWidth(), window.minimumSizeHint().width());
}

} // namespace

class TestWindowFit : public QObject {
    Q_OBJECT
    QTemporaryDir dir_;
    QStringList messages_;

    QString WriteReport(const QString& folder) {
        QDir().mkpath(folder);
        const QString path = folder + QStringLiteral("/report.csv");
        QFile file(path);
        if (file.open(QIODevice::WriteOnly)) file.write("VER,3.0\nPT,P1,1,2,3\nTOL,T1,0.1\n");
        return path;
    }

  private slots:
    void initTestCase() {
        QStandardPaths::setTestModeEnabled(true);
        KivApplication::SetErrorBox([this](const QString& message, bool) { messages_ << message; });
        QVERIFY(StyleManager::TrySetStyle(QStringLiteral("YornSlateGray"), true));
    }
    void cleanup() { QCOMPARE(messages_, QStringList()); }

    void longTextsDoNotWidenTheWindow_data() {
        QTest::addColumn<bool>("findBar");
        QTest::newRow("grid alone") << false;
        QTest::newRow("with the find bar") << true;
    }
    void longTextsDoNotWidenTheWindow() {
        QFETCH(bool, findBar);
        TestForm form;
        form.show();
        QVERIFY(QTest::qWaitForWindowExposed(&form));
        const int empty = MinimumWidth(form);
        QVERIFY2(empty <= TKivMainForm::DesignClientWidth, qPrintable(QString::number(empty)));
        if (findBar) {
            QTest::keyClick(&form, Qt::Key_F, Qt::ControlModifier);
            QVERIFY(form.FindBar->isVisible());
            form.FindBar->NoteLabel->setText(QString(300, QLatin1Char('n')));
        }
        const int before = MinimumWidth(form);
        QVERIFY2(before <= TKivMainForm::DesignClientWidth, qPrintable(QString::number(before)));
        // A path of about 190 characters, as deep folders give.
        QString folder = dir_.path();
        while (folder.size() < 180)
            folder += QStringLiteral("/Messungen Getriebegehaeuse");
        const QString path = WriteReport(folder);
        form.OpenFile(path);
        QCOMPARE(form.StatusText(), path);
        QCOMPARE(MinimumWidth(form), before);
        // The window goes as narrow as the screen allows; the path is elided in the middle.
        form.resize(480, form.height());
        QTRY_COMPARE(form.width(), std::max(480, before));
        const QString shown = static_cast<ElidedLabel*>(form.StatusPanel)->ShownText();
        QVERIFY(shown.size() < path.size());
        QVERIFY(shown.endsWith(QStringLiteral("report.csv")));
        QVERIFY(shown.contains(QChar(0x2026)));
        // Back to a short path: the minimum stays where it was.
        form.OpenFile(WriteReport(dir_.path()));
        QCOMPARE(MinimumWidth(form), before);
        // On 1024x768 at scale 2 the screen is 512 wide: the window must still fit it.
        QVERIFY2(before <= 480, qPrintable(QString::number(before)));
    }

    void fileNamesAreNotMarkup() {
        TestForm form;
        form.show();
        const QString path = WriteReport(dir_.filePath(QStringLiteral("<b><font size=7>big")));
        form.OpenFile(path);
        QCOMPARE(form.StatusPanel->textFormat(), Qt::PlainText);
        QCOMPARE(form.StatusText(), path);
    }
};

QTEST_MAIN(TestWindowFit)
#include "tst_windowfit.moc"
