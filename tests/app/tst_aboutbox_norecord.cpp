// This program carries no version record: opening the about box fails with the system error, and
// the half-made box stays hidden with its owner.
#include "FileVersion.h"
#include "KivAbout.h"

#include <QTest>

class TestAboutBoxNoRecord : public QObject {
    Q_OBJECT
  private slots:
    void failsAndKeepsTheBoxHidden();
};

void TestAboutBoxNoRecord::failsAndKeepsTheBoxHidden() {
    QWidget owner;
    owner.show();
    try {
        TKivAboutBox::ShowAboutBox(&owner);
        QFAIL("no exception");
    } catch (const kiv::SystemError& e) {
        QCOMPARE(e.Code(), kiv::NoVersionRecordError);
        QVERIFY(QByteArray(e.what()).startsWith("Systemfehler.  Code: "));
    }
    const QList<TKivAboutBox*> boxes = owner.findChildren<TKivAboutBox*>();
    QCOMPARE(boxes.size(), 1);
    QVERIFY(boxes[0]->isHidden());
}

QTEST_MAIN(TestAboutBoxNoRecord)
#include "tst_aboutbox_norecord.moc"
