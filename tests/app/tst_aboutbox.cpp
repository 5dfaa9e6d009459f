// The about box as the user meets it: opened over its owner, closed by button or Escape, kept by
// the owner, and its link opening what it shows.
#include "KivAbout.h"
#include "KivApplication.h"

#include <QFrame>
#include <QLabel>
#include <QPointer>
#include <QFontDatabase>
#include <QFontInfo>
#include <QTest>
#include <QToolButton>
#include <QUrl>
#include <memory>

namespace {

QList<TKivAboutBox*> BoxesOf(const QWidget& owner) {
    return owner.findChildren<TKivAboutBox*>(Qt::FindDirectChildrenOnly);
}

std::unique_ptr<QWidget> MakeOwner() {
    auto owner = std::make_unique<QWidget>();
    owner->setGeometry(100, 80, 900, 640);
    owner->show();
    return owner;
}

} // namespace

class TestAboutBox : public QObject {
    Q_OBJECT
  private slots:
    void layout_data();
    void layout();
    void looks();
    void boldTextsLookBold_data();
    void boldTextsLookBold();
    void eachShowMakesOneMoreBox();
    void textsScaleWithTheScreen();
    void escapeCloses_data();
    void escapeCloses();
    void otherKeysLeaveItOpen();
    void closeButton();
    void linkOpensWhatItShows();
};

void TestAboutBox::layout_data() {
    QTest::addColumn<QString>("component");
    QTest::addColumn<QRect>("geometry");
    QTest::newRow("Panel1") << "Panel1" << QRect(0, 0, 456, 287);
    QTest::newRow("ProgramIcon") << "ProgramIcon" << QRect(0, 0, 1300, 600);
    QTest::newRow("Image1") << "Image1" << QRect(20, 20, 208, 46);
    QTest::newRow("CloseBtn") << "CloseBtn" << QRect(184, 252, 90, 22);
    QTest::newRow("Panel2") << "Panel2" << QRect(15, 80, 426, 167);
    // Labels size themselves to their text: only their places are fixed.
    QTest::newRow("LProductName") << "LProductName" << QRect(15, 10, -1, -1);
    QTest::newRow("LProductNameText") << "LProductNameText" << QRect(145, 10, -1, -1);
    QTest::newRow("LVersion") << "LVersion" << QRect(15, 35, -1, -1);
    QTest::newRow("LVersionText") << "LVersionText" << QRect(145, 35, -1, -1);
    QTest::newRow("LCopyright") << "LCopyright" << QRect(15, 60, -1, -1);
    QTest::newRow("LblYorn") << "LblYorn" << QRect(145, 60, -1, -1);
    QTest::newRow("LinkYorn") << "LinkYorn" << QRect(145, 80, -1, -1);
}

void TestAboutBox::layout() {
    QFETCH(QString, component);
    QFETCH(QRect, geometry);
    TKivAboutBox box(nullptr);
    box.show();
    const QHash<QString, QWidget*> components = {{"Panel1", box.Panel1},
                                                 {"ProgramIcon", box.ProgramIcon},
                                                 {"Image1", box.Image1},
                                                 {"CloseBtn", box.CloseBtn},
                                                 {"Panel2", box.Panel2},
                                                 {"LProductName", box.LProductName},
                                                 {"LProductNameText", box.LProductNameText},
                                                 {"LVersion", box.LVersion},
                                                 {"LVersionText", box.LVersionText},
                                                 {"LCopyright", box.LCopyright},
                                                 {"LblYorn", box.LblYorn},
                                                 {"LinkYorn", box.LinkYorn}};
    const QWidget* widget = components.value(component);
    QVERIFY(widget);
    QCOMPARE(widget->objectName(), component);
    QCOMPARE(widget->pos(), geometry.topLeft());
    if (geometry.width() >= 0) QCOMPARE(widget->size(), geometry.size());
    // Panel2 and its labels lie above the pictures; the pictures and the button belong to Panel1.
    const QWidget* parent = component.startsWith('L') ? box.Panel2
                            : component == "Panel1"   ? static_cast<QWidget*>(&box)
                                                      : box.Panel1;
    QCOMPARE(widget->parentWidget(), parent);
}

void TestAboutBox::looks() {
    TKivAboutBox box(nullptr);
    QCOMPARE(box.size(), QSize(456, 287));
    QVERIFY(box.isWindow());
    QVERIFY(box.windowFlags() & Qt::FramelessWindowHint);
    QCOMPARE(box.windowTitle(), QString("Info"));
    QCOMPARE(box.windowModality(), Qt::NonModal);

    // The pictures, scaled with their proportions kept, from the top-left corner.
    QCOMPARE(box.ProgramIcon->pixmap().size(), QSize(1300, 394));
    QCOMPARE(box.Image1->pixmap().size(), QSize(195, 46));
    QVERIFY(box.Image1->pixmap().hasAlphaChannel());
    QCOMPARE(box.Image1->alignment(), Qt::AlignLeft | Qt::AlignTop);
    const QList<QWidget*> children = box.Panel1->findChildren<QWidget*>(Qt::FindDirectChildrenOnly);
    QVERIFY(children.indexOf(box.Panel2) > children.indexOf(box.ProgramIcon));
    QVERIFY(children.indexOf(box.Panel2) > children.indexOf(box.Image1));

    QCOMPARE(box.Panel2->palette().color(QPalette::Window), QColor(20, 20, 20));
    QCOMPARE(box.Panel1->palette().color(QPalette::Window), QColor(128, 128, 128));
    QCOMPARE(box.LProductNameText->text(), QString("Kiv Viewer"));
    QVERIFY(box.LProductNameText->font().bold());
    QVERIFY(!box.LProductName->font().bold());
    QCOMPARE(box.LVersion->font().pixelSize(), 13);
    QCOMPARE(box.LVersion->palette().color(QPalette::WindowText), QColor(192, 192, 192));
    QCOMPARE(box.LinkYorn->font().pixelSize(), 15);
    QVERIFY(box.LinkYorn->font().underline());
    QCOMPARE(box.LinkYorn->cursor().shape(), Qt::PointingHandCursor);
    QVERIFY(!box.LinkYorn->text().contains("://")); // a host name, no scheme
    QCOMPARE(box.CloseBtn->text(), QString("Close"));
    QVERIFY(box.CloseBtn->font().underline());
    QCOMPARE(box.CloseBtn->palette().color(QPalette::ButtonText), QColor(Qt::white));
    QCOMPARE(box.CloseBtn->cursor().shape(), Qt::PointingHandCursor);
}

// How much a label's text stands out from its ground, summed over its pixels.
qint64 Ink(QLabel& label) {
    const QImage image = label.grab().toImage();
    const int ground = qGray(image.pixel(0, 0));
    qint64 ink = 0;
    for (int y = 0; y < image.height(); ++y)
        for (int x = 0; x < image.width(); ++x)
            ink += qAbs(qGray(image.pixel(x, y)) - ground);
    return ink;
}

void TestAboutBox::boldTextsLookBold_data() {
    QTest::addColumn<QString>("component");
    QTest::newRow("product name") << "LProductNameText";
    QTest::newRow("version") << "LVersionText";
    QTest::newRow("copyright") << "LblYorn";
}

// Bold on screen, whether or not the face has a bold style of its own.
void TestAboutBox::boldTextsLookBold() {
    QFETCH(QString, component);
    TKivAboutBox box(nullptr);
    box.show();
    QVERIFY(QTest::qWaitForWindowExposed(&box));
    auto* bold = box.findChild<QLabel*>(component);
    QVERIFY(bold);
    if (bold->text().isEmpty()) { // the version, read from the record when the box is opened
        bold->setText(KIV_VERSION);
        bold->adjustSize();
    }
    QLabel plain(bold->text(), bold->parentWidget());
    QFont font = bold->font();
    font.setBold(false);
    plain.setFont(font);
    plain.setPalette(bold->palette());
    plain.adjustSize();
    plain.show();
    QVERIFY2(Ink(*bold) * 10 > Ink(plain) * 12,
             qPrintable(QString("%1 against %2").arg(Ink(*bold)).arg(Ink(plain))));
    QVERIFY(bold->width() >= plain.width());
}

// Scaled (tst_aboutbox_scale2 runs at QT_SCALE_FACTOR=2), every text is in a face that scales:
// one made of bitmaps would draw its letters unscaled with scaled spacing.
void TestAboutBox::textsScaleWithTheScreen() {
    TKivAboutBox box(nullptr);
    box.show();
    QVERIFY(QTest::qWaitForWindowExposed(&box));
    for (const QLabel* label : box.Panel2->findChildren<QLabel*>()) {
        const QString face = QFontInfo(label->font()).family();
        if (box.devicePixelRatio() != 1.0)
            QVERIFY2(QFontDatabase::isSmoothlyScalable(face), qPrintable(label->objectName() + ": " + face));
    }
}

void TestAboutBox::eachShowMakesOneMoreBox() {
    auto owner = MakeOwner();
    TKivAboutBox::ShowAboutBox(owner.get());
    owner->activateWindow();
    TKivAboutBox::ShowAboutBox(owner.get());
    const QList<TKivAboutBox*> boxes = BoxesOf(*owner);
    QCOMPARE(boxes.size(), 2);
    const QRect over = owner->frameGeometry();
    for (TKivAboutBox* box : boxes) {
        QVERIFY(box->isVisible());
        // The version read just now from this program's own record, not the design text.
        QCOMPARE(box->LVersionText->text(), QString(KIV_VERSION));
        QCOMPARE(box->frameGeometry().center(), over.center());
        QCOMPARE(box->pos(), QPoint(100 + (900 - 456) / 2, 80 + (640 - 287) / 2));
    }
    // Boxes that were opened and closed stay with their owner until it goes.
    const QPointer<TKivAboutBox> first = boxes[0], second = boxes[1];
    first->CloseClick();
    QTest::keyClick(second, Qt::Key_Escape);
    QVERIFY(first && second && first->isHidden() && second->isHidden());
    QCOMPARE(BoxesOf(*owner).size(), 2);
    owner.reset();
    QVERIFY(!first && !second);
}

void TestAboutBox::escapeCloses_data() {
    QTest::addColumn<Qt::KeyboardModifiers>("modifiers");
    QTest::addColumn<bool>("atChild");
    QTest::addColumn<Qt::Key>("key");
    QTest::newRow("plain") << Qt::KeyboardModifiers() << false << Qt::Key_Escape;
    QTest::newRow("return") << Qt::KeyboardModifiers() << false << Qt::Key_Return;
    QTest::newRow("enter") << Qt::KeyboardModifiers(Qt::KeypadModifier) << false << Qt::Key_Enter;
    QTest::newRow("space at a label") << Qt::KeyboardModifiers() << true << Qt::Key_Space;
    QTest::newRow("shift") << Qt::KeyboardModifiers(Qt::ShiftModifier) << false << Qt::Key_Escape;
    QTest::newRow("ctrl alt") << (Qt::ControlModifier | Qt::AltModifier) << false << Qt::Key_Escape;
    // Whichever part of the box the key reaches, it closes the box.
    QTest::newRow("shift at a label") << Qt::KeyboardModifiers(Qt::ShiftModifier) << true << Qt::Key_Escape;
}

void TestAboutBox::escapeCloses() {
    QFETCH(Qt::KeyboardModifiers, modifiers);
    QFETCH(bool, atChild);
    QFETCH(Qt::Key, key);
    auto owner = MakeOwner();
    TKivAboutBox::ShowAboutBox(owner.get());
    TKivAboutBox* box = BoxesOf(*owner).value(0);
    QVERIFY(box && box->isVisible());
    QTest::keyClick(atChild ? static_cast<QWidget*>(box->LinkYorn) : box, key, modifiers);
    QVERIFY(box->isHidden());
    QCOMPARE(BoxesOf(*owner).size(), 1);
}

void TestAboutBox::otherKeysLeaveItOpen() {
    auto owner = MakeOwner();
    TKivAboutBox::ShowAboutBox(owner.get());
    TKivAboutBox* box = BoxesOf(*owner).value(0);
    for (Qt::Key key : {Qt::Key_F1, Qt::Key_Tab, Qt::Key_Q})
        QTest::keyClick(box, key);
    QTest::keyClick(box->Panel2, Qt::Key_F1, Qt::ShiftModifier);
    QVERIFY(box->isVisible());
    QCOMPARE(BoxesOf(*owner).size(), 1); // F1 in the box opens nothing
}

void TestAboutBox::closeButton() {
    auto owner = MakeOwner();
    TKivAboutBox::ShowAboutBox(owner.get());
    TKivAboutBox* box = BoxesOf(*owner).value(0);
    QTest::mouseClick(box->CloseBtn, Qt::LeftButton);
    QVERIFY(box->isHidden());
    QCOMPARE(BoxesOf(*owner).size(), 1);
}

void TestAboutBox::linkOpensWhatItShows() {
    QList<QUrl> opened;
    TKivAboutBox::SetUrlOpener([&](const QUrl& url) { opened << url; });
    auto owner = MakeOwner();
    TKivAboutBox::ShowAboutBox(owner.get());
    TKivAboutBox* box = BoxesOf(*owner).value(0);

    QTest::mouseClick(box->LinkYorn, Qt::LeftButton);
    QCOMPARE(opened, QList<QUrl>{QUrl("http://www.yorn.example")});
    // The caption at the moment of the click counts, not the one the box was made with.
    box->LinkYorn->setText("www.example.org/kiv");
    QTest::mouseClick(box->LinkYorn, Qt::LeftButton);
    QCOMPARE(opened.size(), 2);
    QCOMPARE(opened[1], QUrl("http://www.example.org/kiv"));
    // Only a left click on the address opens it.
    QTest::mouseClick(box->LinkYorn, Qt::RightButton);
    QTest::mouseClick(box->LblYorn, Qt::LeftButton);
    QCOMPARE(opened.size(), 2);
    QVERIFY(box->isVisible());
    TKivAboutBox::SetUrlOpener({});
}

int main(int argc, char** argv) {
    KivApplication app(argc, argv); // with the fonts the viewer registers at start
    TestAboutBox test;
    return QTest::qExec(&test, argc, argv);
}
#include "tst_aboutbox.moc"
