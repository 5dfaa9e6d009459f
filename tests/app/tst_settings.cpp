// The window's placement and the recent files from one run to the next, each test with a store of
// its own. A "run" is a fresh window that loads the store and saves it when it closes.
#include "CellPainter.h"
#include "ColumnLayout.h"
#include "KivApplication.h"
#include "KivMain.h"
#include "KivSettings.h"
#include "PartPane.h"
#include "PlotPane.h"
#include "SettingsStore.h"
#include "SidePanes.h"
#include "WindowPlacement.h"
#include "YornDBControls.h"

#include <QDir>
#include <QDockWidget>
#include <QFile>
#include <QGuiApplication>
#include <QLabel>
#include <QMainWindow>
#include <QScreen>
#include <QSettings>
#include <QStatusBar>
#include <QTemporaryDir>
#include <QTest>
#include <QWidget>
#include <memory>

using Entries = QList<QPair<QString, QByteArray>>; // "Section/Name" and the value as the file holds it

namespace {

// A default size that fits the offscreen screen (800 x 600) with a frame: the store alone decides.
constexpr QSize DesignSize(640, 480);

// Whether the platform's file system tells names apart by letter case.
#if defined(Q_OS_WIN) || defined(Q_OS_DARWIN)
constexpr bool CaseBlindFiles = true;
#else
// The expected recent lists depend on this, because duplicates are found by the file system's case
// rule.
constexpr bool CaseBlindFiles = false;
#endif

// A plain widget at the design size that nothing has moved yet, so WA_Moved stays unset until
// LoadSettings places it.
std::unique_ptr<QWidget> NewWindow() {
    auto window = std::make_unique<QWidget>();
    window->resize(DesignSize);
    return window;
}

// Runs `call` and returns the text of a SettingsError it throws, or an empty string when nothing
// was thrown. Exceptions of other types are not caught.
QString Message(const std::function<void()>& call) {
    try {
        call();
    } catch (const SettingsError& e) {
        return QString::fromUtf8(e.what());
    }
    return QString();
}

} // namespace

class TestSettings : public QObject {
    Q_OBJECT
  private slots:
    void initTestCase();
    void init();
    void firstRunOnEmptyStore();
    void reopen_data();
    void reopen();
    void unknownStateOpensNormal();
    void sameFileInOtherLetterCase();
    void sevenFilesFiveRestored();
    void emptyAndMissingEntriesSkipped();
    void pathWithComma();
    void leftStoredAsText_data();
    void leftStoredAsText();
    void wrongKind_data();
    void wrongKind();
    void storeCannotBeWritten();
    void corruptStore_data();
    void corruptStore();
    void storeIsAFolder();
    void twoViewersClosingOneAfterTheOther();
    void positionNotPlaceable();
    void visiblePlacement_data();
    void visiblePlacement();
    void storedPlacementOffEveryScreen_data();
    void storedPlacementOffEveryScreen();
    void hostileValueInTheWindow_data();
    void hostileValueInTheWindow();

  private:
    // The store's file inside this test's temporary folder; init points the user-scope path of
    // QSettings at that folder, so the settings code opens this file.
    QString StorePath() const { return dir_->filePath("Yorn/KivViewer.conf"); }
    void WriteStore(const Entries& entries);
    QByteArray StoreLine(const QString& section, const QString& name);

    // A new folder for each test, made in init. Replacing it deletes the previous test's folder
    // and its store.
    std::unique_ptr<QTemporaryDir> dir_;
    // Messages that reached the error box, cleared before each test; the window tests expect none.
    QStringList errorBoxes_;
};

// Set once for all tests; the lambda writes into this object's list.
void TestSettings::initTestCase() {
    KivApplication::SetErrorBox([this](const QString& message, bool) { errorBoxes_ << message; });
}

void TestSettings::init() {
    errorBoxes_.clear();
    dir_ = std::make_unique<QTemporaryDir>();
    // From here on, every settings read and write in this test goes to its own empty store.
    QSettings::setPath(QSettings::NativeFormat, QSettings::UserScope, dir_->path());
}

// Writes the store as raw text rather than through QSettings, so values such as "@Rect(1 2 3 4)"
// or odd numbers reach the file exactly as given. A section header is written only when the
// section changes, so entries of one section must be adjacent. For example
// {"Window/Left","11"},{"Window/Top","22"} gives "[Window]", "Left=11", "Top=22".
void TestSettings::WriteStore(const Entries& entries) {
    // The store's folder does not exist yet in a fresh temporary folder.
    QDir().mkpath(QFileInfo(StorePath()).path());
    QByteArray text;
    QString section;
    for (const auto& [key, value] : entries) {
        const QString entrySection = key.section('/', 0, 0);
        if (entrySection != section) text += "[" + entrySection.toUtf8() + "]\n";
        section = entrySection;
        text += key.section('/', 1).toUtf8() + "=" + value + "\n";
    }
    QFile file(StorePath());
    QVERIFY(file.open(QIODevice::WriteOnly));
    file.write(text);
}

// The line "name=value" of a section, as written, or an empty array when the value is absent.
QByteArray TestSettings::StoreLine(const QString& section, const QString& name) {
    // A missing store gives the same empty result as an absent value.
    QFile file(StorePath());
    if (!file.open(QIODevice::ReadOnly)) return {};
    bool inSection = false;
    for (const QByteArray& line : file.readAll().split('\n')) {
        // Each section header decides whether the lines after it belong to the section asked for.
        // Matching on "name=" keeps name "1" from matching a line "10=...".
        if (line.startsWith('['))
            inSection = line == "[" + section.toUtf8() + "]";
        else if (inSection && line.startsWith(name.toUtf8() + "="))
            return line;
    }
    return {};
}

void TestSettings::firstRunOnEmptyStore() {
    auto window = NewWindow();
    // The stale entry shows that loading replaces the list rather than adding to it.
    QStringList recent{"stale"};
    kiv::LoadSettings(*window, recent, true);
    QCOMPARE(window->windowState(), Qt::WindowNoState);
    QCOMPARE(window->size(), DesignSize);
    QVERIFY(!window->testAttribute(Qt::WA_Moved)); // the system places it
    QCOMPARE(recent, QStringList());
    // Loading an empty store leaves no file behind.
    QVERIFY(!QFile::exists(StorePath())); // reading creates nothing

    // Each new file goes in front, so after a then b the store holds 0=b and 1=a, and nothing
    // under 2.
    kiv::AddRecentFile(recent, "/data/a.csv");
    kiv::AddRecentFile(recent, "/data/b.csv");
    window->move(40, 30);
    kiv::SaveSettings(*window, recent, true);
    // Values are written as plain decimal text, and State 0 is the normal state.
    QCOMPARE(StoreLine("Window", "State"), QByteArray("State=0"));
    QCOMPARE(StoreLine("Window", "Left"), QByteArray("Left=40"));
    QCOMPARE(StoreLine("Window", "Top"), QByteArray("Top=30"));
    QCOMPARE(StoreLine("Window", "Width"), QByteArray("Width=640"));
    QCOMPARE(StoreLine("Window", "Height"), QByteArray("Height=480"));
    QCOMPARE(StoreLine("RecentFiles", "0"), QByteArray("0=/data/b.csv"));
    QCOMPARE(StoreLine("RecentFiles", "1"), QByteArray("1=/data/a.csv"));
    QCOMPARE(StoreLine("RecentFiles", "2"), QByteArray());
}

void TestSettings::reopen_data() {
    // Each window state and the number it is stored as: normal 0, minimised 1, maximised 2.
    QTest::addColumn<Qt::WindowState>("state");
    QTest::addColumn<int>("stored");
    QTest::newRow("normal") << Qt::WindowNoState << 0;
    QTest::newRow("minimised") << Qt::WindowMinimized << 1;
    QTest::newRow("maximised") << Qt::WindowMaximized << 2;
}

void TestSettings::reopen() {
    QFETCH(Qt::WindowState, state);
    QFETCH(int, stored);
    WriteStore({{"Window/State", "0"},
                {"Window/Left", "11"},
                {"Window/Top", "22"},
                {"Window/Width", "333"},
                {"Window/Height", "444"}});
    QStringList recent;
    {
        auto window = NewWindow();
        kiv::LoadSettings(*window, recent, true);
        QCOMPARE(window->geometry(), QRect(11, 22, 333, 444));
        window->setGeometry(70, 80, 500, 400);
        window->setWindowState(state);
        kiv::SaveSettings(*window, recent, true);
    }
    QCOMPARE(StoreLine("Window", "State"), "State=" + QByteArray::number(stored));
    const bool normal = state == Qt::WindowNoState;
    // Outside the normal state the placement of the last normal close stays in the store.
    QCOMPARE(StoreLine("Window", "Left"), QByteArray(normal ? "Left=70" : "Left=11"));
    QCOMPARE(StoreLine("Window", "Height"), QByteArray(normal ? "Height=400" : "Height=444"));

    // A second run: a new window loading the store the first one saved.
    auto next = NewWindow();
    kiv::LoadSettings(*next, recent, true);
    QCOMPARE(next->windowState(), state);
    // In every state the stored placement is where the window returns to the normal state.
    QCOMPARE(next->normalGeometry(), normal ? QRect(70, 80, 500, 400) : QRect(11, 22, 333, 444));
}

void TestSettings::unknownStateOpensNormal() {
    // 7 is none of the stored states 0, 1 or 2, so the window opens normal, and the stored width
    // still applies.
    WriteStore({{"Window/State", "7"}, {"Window/Width", "640"}});
    auto window = NewWindow();
    QStringList recent;
    kiv::LoadSettings(*window, recent, true);
    QCOMPARE(window->windowState(), Qt::WindowNoState);
    QCOMPARE(window->width(), 640);
}

// Adding a path already in the list moves it to the front, and an empty path is ignored. Traced:
// [run], [other, run], then Run.CSV gives [Run, other, run], or [Run, other] where letter case
// does not count. Adding other again gives [other, Run, run] or [other, Run].
void TestSettings::sameFileInOtherLetterCase() {
    QStringList recent;
    kiv::AddRecentFile(recent, "/data/run.csv");
    kiv::AddRecentFile(recent, "/data/other.csv");
    kiv::AddRecentFile(recent, "/data/Run.CSV");
    kiv::AddRecentFile(recent, "/data/other.csv");
    kiv::AddRecentFile(recent, "");
    const QStringList expected = CaseBlindFiles
                                     ? QStringList{"/data/other.csv", "/data/Run.CSV"}
                                     : QStringList{"/data/other.csv", "/data/Run.CSV", "/data/run.csv"};
    QCOMPARE(recent, expected);

    auto window = NewWindow();
    kiv::SaveSettings(*window, recent, true);
    QCOMPARE(StoreLine("RecentFiles", "1"), QByteArray("1=/data/Run.CSV"));
    QCOMPARE(StoreLine("RecentFiles", "2"), CaseBlindFiles ? QByteArray() : QByteArray("2=/data/run.csv"));
    // A stored list reads back as it was written.
    QStringList next;
    // Only the loaded list matters here, so the window is a temporary.
    kiv::LoadSettings(*NewWindow(), next, true);
    QCOMPARE(next, expected);
}

// All seven are saved, indices 0 to 6 holding f7 down to f1, but loading keeps only the first
// five.
void TestSettings::sevenFilesFiveRestored() {
    QStringList recent;
    for (int i = 1; i <= 7; ++i)
        kiv::AddRecentFile(recent, QString("/data/f%1.csv").arg(i));
    kiv::SaveSettings(*NewWindow(), recent, true);
    for (int i = 0; i <= 6; ++i)
        QCOMPARE(StoreLine("RecentFiles", QString::number(i)),
                 QString("%1=/data/f%2.csv").arg(i).arg(7 - i).toUtf8());

    QStringList next;
    auto window = NewWindow();
    kiv::LoadSettings(*window, next, true);
    QCOMPARE(next,
             (QStringList{"/data/f7.csv", "/data/f6.csv", "/data/f5.csv", "/data/f4.csv", "/data/f3.csv"}));

    // A run that writes fewer entries deletes nothing: "6" of the earlier run stays.
    kiv::AddRecentFile(next, "/data/g.csv");
    kiv::SaveSettings(*window, next, true);
    QCOMPARE(StoreLine("RecentFiles", "0"), QByteArray("0=/data/g.csv"));
    QCOMPARE(StoreLine("RecentFiles", "5"), QByteArray("5=/data/f3.csv"));
    QCOMPARE(StoreLine("RecentFiles", "6"), QByteArray("6=/data/f1.csv"));
}

void TestSettings::emptyAndMissingEntriesSkipped() {
    // Entry 1 is empty and 2 is missing, and reading goes on past both. Only indices 0 to 4 are
    // read, so entry 5 stays out even though the list has room. On case-blind systems /DATA/A.CSV
    // duplicates /data/a.csv.
    WriteStore({{"RecentFiles/0", "/data/a.csv"},
                {"RecentFiles/1", ""},
                {"RecentFiles/3", "/data/b.csv"},
                {"RecentFiles/4", "/DATA/A.CSV"},
                {"RecentFiles/5", "/data/unread.csv"}});
    auto window = NewWindow();
    QStringList recent;
    kiv::LoadSettings(*window, recent, true);
    const QStringList expected = CaseBlindFiles ? QStringList{"/data/a.csv", "/data/b.csv"}
                                                : QStringList{"/data/a.csv", "/data/b.csv", "/DATA/A.CSV"};
    QCOMPARE(recent, expected);
}

void TestSettings::pathWithComma() {
    // Commas, equals signs and brackets carry meaning in the store's text format, and these paths
    // must come back unchanged.
    const QStringList recent{"/data/run 3, repeated.csv", "/data/a=b [1].csv"};
    kiv::SaveSettings(*NewWindow(), recent, true);
    QStringList next;
    kiv::LoadSettings(*NewWindow(), next, true);
    QCOMPARE(next, recent);
}

void TestSettings::leftStoredAsText_data() {
    // The stored text of Left and the x it gives. Decimal gives 120 and a $ hexadecimal gives 127.
    // The quoted -30 is read, then moved onto the screen at 0. Text that is no number, or that is
    // past 32 bits, keeps the window's x of 5.
    QTest::addColumn<QByteArray>("left");
    QTest::addColumn<int>("x");
    QTest::newRow("number") << QByteArray("120") << 120;
    QTest::newRow("quoted") << QByteArray("\"-30\"") << 0; // then moved wholly onto the screen
    QTest::newRow("hexadecimal") << QByteArray("$7F") << 127;
    QTest::newRow("no number") << QByteArray("abc") << 5;
    QTest::newRow("past 32 bits") << QByteArray("4294967296") << 5;
}

void TestSettings::leftStoredAsText() {
    QFETCH(QByteArray, left);
    QFETCH(int, x);
    WriteStore({{"Window/Left", left}, {"Window/Top", "60"}});
    auto window = NewWindow();
    window->move(5, 6); // the default for a text that does not convert
    QStringList recent;
    kiv::LoadSettings(*window, recent, true);
    QCOMPARE(window->pos(), QPoint(x, 60));

    // Whatever form was read, saving writes plain decimal.
    window->move(130, 60);
    kiv::SaveSettings(*window, recent, true);
    QCOMPARE(StoreLine("Window", "Left"), QByteArray("Left=130"));
}

void TestSettings::wrongKind_data() {
    // Each row swaps one value for a value of another kind. The load must report the key and the
    // kind it wanted, keep the default for that value and apply the rest. With a bad Top the
    // window keeps its unmoved y of 0, and a bad width or height keeps the design size. A bad file
    // entry is dropped from the list.
    QTest::addColumn<QString>("key");
    QTest::addColumn<QByteArray>("value");
    QTest::addColumn<QString>("message");
    QTest::addColumn<QRect>("geometry");
    QTest::addColumn<QStringList>("recent");
    const QStringList all{"/a", "/b", "/d", "/e"};
    // The store holds Left 11, Top 22, Width 333, Height 444 and the files a, b, d, e as "0", "1", "3", "4".
    QTest::newRow("State a point") << "Window/State" << QByteArray("@Point(1 2)")
                                   << "Window/State: not a number" << QRect(11, 22, 333, 444) << all;
    QTest::newRow("State bytes") << "Window/State" << QByteArray("@ByteArray(2)")
                                 << "Window/State: not a number" << QRect(11, 22, 333, 444) << all;
    QTest::newRow("Top 64 bits") << "Window/Top" << QByteArray(R"(@Variant(\0\0\0\x81\0\0\0\0\0\0\0\a))")
                                 << "Window/Top: not a number" << QRect(11, 0, 333, 444) << all;
    QTest::newRow("Width a list") << "Window/Width" << QByteArray("1, 2") << "Window/Width: not a number"
                                  << QRect(11, 22, DesignSize.width(), 444) << all;
    QTest::newRow("Height bytes") << "Window/Height" << QByteArray("@ByteArray(1)")
                                  << "Window/Height: not a number"
                                  << QRect(11, 22, 333, DesignSize.height()) << all;
    QTest::newRow("file 1 a rectangle")
        << "RecentFiles/1" << QByteArray("@Rect(1 2 3 4)") << "RecentFiles/1: not text"
        << QRect(11, 22, 333, 444) << QStringList{"/a", "/d", "/e"};
    QTest::newRow("file 0 an integer")
        << "RecentFiles/0" << QByteArray(R"(@Variant(\0\0\0\x2\0\0\0\x5))") << "RecentFiles/0: not text"
        << QRect(11, 22, 333, 444) << QStringList{"/b", "/d", "/e"};
}

void TestSettings::wrongKind() {
    QFETCH(QString, key);
    QFETCH(QByteArray, value);
    QFETCH(QString, message);
    QFETCH(QRect, geometry);
    QFETCH(QStringList, recent);
    // The sound store every row starts from, with no recent file 2.
    Entries entries{{"Window/State", "0"},   {"Window/Left", "11"},    {"Window/Top", "22"},
                    {"Window/Width", "333"}, {"Window/Height", "444"}, {"RecentFiles/0", "/a"},
                    {"RecentFiles/1", "/b"}, {"RecentFiles/3", "/d"},  {"RecentFiles/4", "/e"}};
    // Only the key the row names gets the bad value.
    for (auto& entry : entries)
        if (entry.first == key) entry.second = value;
    WriteStore(entries);

    auto window = NewWindow();
    QStringList list, ignored;
    // Ignored and said, never raised: the window starts all the same.
    QCOMPARE(Message([&] { ignored = kiv::LoadSettings(*window, list, true); }), QString());
    QCOMPARE(ignored, QStringList{message});
    // The bad value keeps its default; every other value applies.
    QCOMPARE(window->geometry(), geometry);
    QCOMPARE(list, recent);
    // Saving loses nothing of what was read.
    QCOMPARE(Message([&] { kiv::SaveSettings(*window, list, true); }), QString());
    QStringList again;
    QCOMPARE(kiv::LoadSettings(*window, again, true), QStringList());
    QCOMPARE(again, recent);
}

void TestSettings::storeCannotBeWritten() {
    // A plain file where the store's folder should be: no process can create the store there.
    QFile blocker(dir_->filePath("blocker"));
    QVERIFY(blocker.open(QIODevice::WriteOnly));
    blocker.close();
    // The store's folder would have to be created inside a plain file, which no process can do.
    QSettings::setPath(QSettings::NativeFormat, QSettings::UserScope, blocker.fileName());

    auto window = NewWindow();
    QStringList recent;
    // The load sees no store and keeps the design size.
    kiv::LoadSettings(*window, recent, true); // nothing to read: defaults
    QCOMPARE(window->size(), DesignSize);
    // Saving throws a SettingsError whose message names the group it could not create: Window when
    // there are no recent files, RecentFiles when there is one.
    QCOMPARE(Message([&] { kiv::SaveSettings(*window, {}, true); }),
             QString("Erzeugung von Schlüssel Window misslungen"));
    QCOMPARE(Message([&] { kiv::SaveSettings(*window, {"/data/a.csv"}, true); }),
             QString("Erzeugung von Schlüssel RecentFiles misslungen"));
}

// Stores that another program or a broken disk left behind: loading gives defaults or the
// documented error, never a crash, and saving keeps every value the viewer does not own.
void TestSettings::corruptStore_data() {
    // Raw store content, the window size expected after loading it, and the recent list expected.
    QTest::addColumn<QByteArray>("content");
    QTest::addColumn<QSize>("size");
    QTest::addColumn<QStringList>("recent");
    QByteArray junk;
    for (int i = 0; i < 4096; ++i)
        junk += char((i * 7919) % 251);
    // Each row contains an [Extra] section the viewer does not read, so the test can show that
    // saving keeps values it does not own.
    const QByteArray extra = "[Extra]\nkeep=1\n";
    QTest::newRow("binary junk") << extra + junk << DesignSize << QStringList();
    // The good Window and RecentFiles values around the junk lines still apply.
    QTest::newRow("junk around good values")
        << "\x01\xff\xfe garbage\n[Window]\nWidth=600\nHeight=400\n\x7f\x80=\n" + extra +
               "[RecentFiles]\n0=/a.csv\n"
        << QSize(600, 400) << QStringList{"/a.csv"};
    // Numbers beyond the int range count as absent, so the design size stays.
    QTest::newRow("huge numbers")
        << "[Window]\nWidth=99999999999999999999999\nHeight=-99999999999999999999\nLeft=1e308\n" + extra
        << DesignSize << QStringList();
    // A one-mebibyte path is read whole.
    QTest::newRow("huge text") << "[RecentFiles]\n0=" + QByteArray(1 << 20, 'x') + "\n" + extra << DesignSize
                               << QStringList{QString(1 << 20, 'x')};
    // With its header unterminated, the Width=600 below it does not apply.
    QTest::newRow("unterminated section") << "[Window\nWidth=600\n" + extra << DesignSize << QStringList();
}

void TestSettings::corruptStore() {
    QFETCH(QByteArray, content);
    QFETCH(QSize, size);
    QFETCH(QStringList, recent);
    // Raw bytes are written directly, bypassing WriteStore's sectioning.
    QDir().mkpath(QFileInfo(StorePath()).path());
    QFile file(StorePath());
    QVERIFY(file.open(QIODevice::WriteOnly));
    file.write(content);
    file.close();

    auto window = NewWindow();
    QStringList loaded;
    // What cannot be read counts as absent: the load reports nothing and keeps the design values.
    QCOMPARE(Message([&] { kiv::LoadSettings(*window, loaded, true); }), QString());
    QCOMPARE(window->size(), size);
    QCOMPARE(loaded, recent);

    QCOMPARE(Message([&] { kiv::SaveSettings(*window, loaded, true); }), QString());
    // A QSettings opened with the application's names reaches the same redirected store.
    QSettings store("Yorn", "KivViewer");
    QCOMPARE(store.value("Extra/keep").toString(), QString("1"));
}

void TestSettings::storeIsAFolder() {
    // A folder with the store file's name blocks both reading and writing.
    QVERIFY(QDir().mkpath(StorePath()));
    auto window = NewWindow();
    QStringList recent;
    QCOMPARE(Message([&] { kiv::LoadSettings(*window, recent, true); }), QString());
    QCOMPARE(window->size(), DesignSize);
    // Saving fails with a message and leaves the folder in place.
    QVERIFY(Message([&] { kiv::SaveSettings(*window, {"/a.csv"}, true); }).endsWith("misslungen"));
    QVERIFY(QFileInfo(StorePath()).isDir());
}

// Two windows load the same empty store, each adds its own files, and they save one after the
// other.
void TestSettings::twoViewersClosingOneAfterTheOther() {
    auto first = NewWindow(), second = NewWindow();
    QStringList firstFiles, secondFiles;
    kiv::LoadSettings(*first, firstFiles, true);
    kiv::LoadSettings(*second, secondFiles, true);
    for (int i = 1; i <= 4; ++i)
        kiv::AddRecentFile(firstFiles, QString("/one/%1.csv").arg(i));
    kiv::AddRecentFile(secondFiles, "/two/1.csv");
    first->setGeometry(10, 20, 600, 500);
    second->setWindowState(Qt::WindowMaximized);

    kiv::SaveSettings(*first, firstFiles, true);
    kiv::SaveSettings(*second, secondFiles, true);
    // The last to close wins, value by value, for what it writes itself; the rest is the first's,
    // and the recent files are merged: the last one's first, then the other's.
    QCOMPARE(StoreLine("Window", "State"), QByteArray("State=2"));
    QCOMPARE(StoreLine("Window", "Left"), QByteArray("Left=10"));
    QCOMPARE(StoreLine("Window", "Width"), QByteArray("Width=600"));
    QCOMPARE(StoreLine("RecentFiles", "0"), QByteArray("0=/two/1.csv"));
    QCOMPARE(StoreLine("RecentFiles", "1"), QByteArray("1=/one/4.csv"));
    QCOMPARE(StoreLine("RecentFiles", "4"), QByteArray("4=/one/1.csv"));
    QStringList merged;
    kiv::LoadSettings(*first, merged, true);
    QCOMPARE(merged, (QStringList{"/two/1.csv", "/one/4.csv", "/one/3.csv", "/one/2.csv", "/one/1.csv"}));
}

void TestSettings::positionNotPlaceable() {
    // Where the platform does not place windows, the position is neither restored nor written.
    WriteStore(
        {{"Window/Left", "11"}, {"Window/Top", "22"}, {"Window/Width", "333"}, {"Window/Height", "444"}});
    auto window = NewWindow();
    QStringList recent;
    // With positioning off, the stored Left and Top neither move the window nor get written, while
    // the size is read and saved.
    kiv::LoadSettings(*window, recent, false);
    QVERIFY(!window->testAttribute(Qt::WA_Moved));
    QCOMPARE(window->size(), QSize(333, 444));
    window->setGeometry(0, 0, 500, 400);
    kiv::SaveSettings(*window, recent, false);
    QCOMPARE(StoreLine("Window", "Left"), QByteArray("Left=11"));
    QCOMPARE(StoreLine("Window", "Width"), QByteArray("Width=500"));
}

void TestSettings::visiblePlacement_data() {
    // VisiblePlacement receives the stored rectangle, whether it was positioned, the available
    // screen rectangles, the primary one and the frame size. Traced: the primary is 1024 high, so
    // "partly below" ends at y = 1024 - 400 - 30 = 594. "Too big" is shrunk to 1600 - 10 by 1000 -
    // 30 on the left screen. A rectangle off every screen is centred on the primary: x = 1600 +
    // (1280 - 600 - 10) / 2 = 1935, y = (1024 - 400 - 30) / 2 = 297.
    QTest::addColumn<QRect>("placement");
    QTest::addColumn<bool>("positioned");
    QTest::addColumn<QRect>("expected");
    // Two screens side by side, the primary on the right; a frame of 10 x 30.
    QTest::newRow("on the primary") << QRect(1700, 50, 600, 400) << true << QRect(1700, 50, 600, 400);
    QTest::newRow("on the other one") << QRect(100, 100, 600, 400) << true << QRect(100, 100, 600, 400);
    // 200 pixels of the width lie on the left screen and 400 on the primary, so the window moves
    // wholly onto the primary, starting at x 1600.
    QTest::newRow("across both: onto the one holding most")
        << QRect(1400, 100, 600, 400) << true << QRect(1600, 100, 600, 400);
    QTest::newRow("a corner on one: moved onto it") << QRect(-590, -390, 600, 400) << true << QRect(0, 0, 600, 400);
    QTest::newRow("partly below the smaller screen")
        << QRect(2000, 800, 600, 400) << true << QRect(2000, 594, 600, 400);
    QTest::newRow("too big for its screen: moved, then shrunk")
        << QRect(100, 100, 1700, 1200) << true << QRect(0, 0, 1590, 970);
    QTest::newRow("absurd size") << QRect(10, 10, 16777215, 16777215) << true << QRect(0, 0, 1590, 970);
    QTest::newRow("absurd position") << QRect(1 << 30, -(1 << 30), 600, 400) << true << QRect(1935, 297, 600, 400);
    QTest::newRow("right of both") << QRect(3000, 100, 600, 400) << true << QRect(1935, 297, 600, 400);
    QTest::newRow("above both") << QRect(100, -900, 600, 400) << true << QRect(1935, 297, 600, 400);
    QTest::newRow("too big, off both") << QRect(5000, 0, 3000, 2000) << true << QRect(1600, 0, 1270, 994);
    QTest::newRow("not placed, fits") << QRect(0, 0, 600, 400) << false << QRect(0, 0, 600, 400);
    // An unplaced window keeps its position, but its size is still bounded by the primary minus
    // the frame: 1270 by 994.
    QTest::newRow("not placed, too big") << QRect(0, 0, 1300, 1100) << false << QRect(0, 0, 1270, 994);
}

void TestSettings::visiblePlacement() {
    QFETCH(QRect, placement);
    QFETCH(bool, positioned);
    QFETCH(QRect, expected);
    const QRect primary(1600, 0, 1280, 1024);
    QCOMPARE(kiv::VisiblePlacement(placement, positioned, {QRect(0, 0, 1600, 1000), primary}, primary,
                                   QSize(10, 30)),
             expected);
}

void TestSettings::storedPlacementOffEveryScreen_data() {
    QTest::addColumn<QByteArray>("state");
    QTest::addColumn<Qt::WindowState>("windowState");
    QTest::newRow("normal") << QByteArray("0") << Qt::WindowNoState;
    QTest::newRow("maximised") << QByteArray("2") << Qt::WindowMaximized;
}

// A monitor unplugged since the last run: the window comes back on the primary screen, whole.
void TestSettings::storedPlacementOffEveryScreen() {
    QFETCH(QByteArray, state);
    QFETCH(Qt::WindowState, windowState);
    // Left 5000 and Top -3000 lie off the offscreen platform's only screen, and the width of 1500
    // is wider than that screen.
    WriteStore({{"Window/State", state},
                {"Window/Left", "5000"},
                {"Window/Top", "-3000"},
                {"Window/Width", "1500"},
                {"Window/Height", "400"}});
    auto window = NewWindow();
    QStringList recent;
    kiv::LoadSettings(*window, recent, true);
    QCOMPARE(window->windowState(), windowState);
    // The normal geometry is what is checked, because a maximised window's own geometry is the
    // screen's.
    const QRect normal = window->normalGeometry();
    const QRect screen = QGuiApplication::primaryScreen()->availableGeometry();
    QVERIFY2(
        screen.contains(QRect(window->normalGeometry().topLeft(), normal.size())),
        qPrintable(
            QString("%1,%2 %3x%4").arg(normal.x()).arg(normal.y()).arg(normal.width()).arg(normal.height())));
    // The width is shrunk to fit, while the height of 400 already fits and stays.
    QVERIFY(normal.width() < screen.width());
    QCOMPARE(normal.height(), 400);
}

// Every value the window reads, stored huge, negative, of another kind or empty: the window starts
// without a box, shows, and works with a sane value; a value of another kind is named in the status
// bar. The plot's values are read when the plot first opens (F9).
void TestSettings::hostileValueInTheWindow_data() {
    QTest::addColumn<QString>("key");
    QTest::addColumn<QByteArray>("value");
    QTest::addColumn<QString>("probe");
    QTest::addColumn<int>("expected");
    QTest::addColumn<QString>("note");
    // The design width of column 3, the X column the "width of X" probe reads.
    const int designWidth = kiv::GridFacts::DefaultColumnWidths()[3];
    // For one key: the probe that reads its effect, the result expected for a huge, a negative, an
    // other-kind and an empty value, and the kind named in the note.
    struct Key {
        const char* key;
        const char* probe;
        int huge, negative, otherKind, empty;
        const char* kind; // what the read takes
    };
    // For example, Grid/Zoom stored huge clamps to MaxZoom and negative to MinZoom, while another
    // kind or an empty value leaves zoom at 100.
    const Key keys[] = {
        {"Grid/Zoom", "zoom", ColumnLayout::MaxZoom, ColumnLayout::MinZoom, 100, 100, "not a number"},
        {"Grid/FrozenColumns", "frozen", ColumnLayout::Columns - 1, 0, 0, 0, "not a number"},
        {"Grid/HideEmptyColumns", "hide empty", 1, 1, 0, 0, "not a number"},
        {"Grid/HiddenColumns", "shown columns", ColumnLayout::Columns, ColumnLayout::Columns, ColumnLayout::Columns,
         ColumnLayout::Columns, "not text"},
        {"Grid/Width.X", "width of X", designWidth, designWidth, designWidth, designWidth, "not a number"},
        {"Window/State", "state", 0, 0, 0, 0, "not a number"},
        {"Window/Left", "on screen", 1, 1, 1, 1, "not a number"},
        {"Window/Top", "on screen", 1, 1, 1, 1, "not a number"},
        {"Window/Width", "on screen", 1, 1, 1, 1, "not a number"},
        {"Window/Height", "on screen", 1, 1, 1, 1, "not a number"},
        {"RecentFiles/0", "recent files", 1, 1, 0, 0, "not text"},
        {"Plot/Size", "plot fits", 1, 1, 1, 1, "not a number"},
        {"Plot/Below", "plot below", 1, 1, 0, 0, "not a number"},
    };
    // Five rows per key. Only the two other-kind values expect a note in the status bar; huge,
    // negative and empty values pass silently with a bounded or default result.
    for (const Key& key : keys) {
        const QString note = QStringLiteral("Ignored setting %1: %2").arg(QLatin1String(key.key), QLatin1String(key.kind));
        const auto row = [&](const char* what, const QByteArray& value, int expected, const QString& said) {
            QTest::addRow("%s %s", key.key, what) << QString::fromLatin1(key.key) << value
                                                  << QString::fromLatin1(key.probe) << expected << said;
        };
        // The largest and smallest 32-bit int values.
        row("huge", "2147483647", key.huge, {});
        row("negative", "-2147483648", key.negative, {});
        row("a rectangle", "@Rect(1 2 3 4)", key.otherKind, note);
        row("64 bits", R"(@Variant(\0\0\0\x81\0\0\0\0\0\0\0\a))", key.otherKind, note);
        row("empty", "", key.empty, {});
    }
    // Every field name, separated by spaces. Asking to hide them all still leaves exactly one
    // column shown.
    QByteArray everyField;
    for (int field = 0; field < ColumnLayout::Columns; ++field)
        everyField += kiv::MeasurementTable::FieldDefs[size_t(field)].name.data() + QByteArray(" ");
    QTest::newRow("Grid/HiddenColumns every one") << "Grid/HiddenColumns" << everyField << "shown columns" << 1
                                                  << QString();
    // With the plot below the grid: its height is bounded by the screen's.
    QTest::newRow("Plot/Size huge, below") << "Plot/Size" << QByteArray("2147483647\nBelow=1") << "plot fits" << 1
                                           << QString();
    // The panes: open only for 1; a layout that is none, or a column that is none, keeps the default.
    QTest::newRow("Panes/Plot huge") << "Panes/Plot" << QByteArray("2147483647") << "pane plot open" << 0
                                     << QString();
    // Only the value 1 opens the pane; the huge value leaves it closed without a note.
    QTest::newRow("Panes/Plot 1") << "Panes/Plot" << QByteArray("1") << "pane plot open" << 1 << QString();
    QTest::newRow("Panes/Plot a rectangle")
        << "Panes/Plot" << QByteArray("@Rect(1 2 3 4)") << "pane plot open" << 0
        << QStringLiteral("Ignored setting Panes/Plot: not a number");
    QTest::newRow("Panes/PartView 1")
        << "Panes/PartView" << QByteArray("1") << "pane part open" << 1 << QString();
    QTest::newRow("Panes/Layout no layout")
        << "Panes/Layout" << QByteArray("bm90IGEgbGF5b3V0") << "grid room" << 1
        << QStringLiteral("Ignored setting Panes/Layout: not a pane layout");
    QTest::newRow("Panes/Layout no base64")
        << "Panes/Layout" << QByteArray("%%%") << "grid room" << 1
        << QStringLiteral("Ignored setting Panes/Layout: not a pane layout");
    QTest::newRow("Plot/X no column") << "Plot/X" << QByteArray("NOSUCH") << "pane plot x" << 0
                                      << QStringLiteral("Ignored setting Plot/X: no such column");
    // Y is a column, so the plot's X axis becomes field 4.
    QTest::newRow("Plot/X Y") << "Plot/X" << QByteArray("Y") << "pane plot x" << 4 << QString();
}

// Each row stores only its key, opens a whole window, reads the probe and compares. It also checks
// the status-bar label named IgnoredSettings, whose text must equal the row's note and which must
// be visible when present, and that no error box appeared.
void TestSettings::hostileValueInTheWindow() {
    QFETCH(QString, key);
    QFETCH(QByteArray, value);
    QFETCH(QString, probe);
    QFETCH(int, expected);
    QFETCH(QString, note);
    WriteStore({{key, value}});
    TKivMainForm form;
    form.show();
    QVERIFY(QTest::qWaitForWindowExposed(&form));
    const QRect screen = form.screen()->availableGeometry();
    // The plot reads its values when it first opens, so plot probes open it first.
    if (probe.startsWith(QLatin1String("plot"))) form.Panes->SetOpen(SidePanes::Plot, true);
    int seen = -1;
    if (probe == QLatin1String("zoom")) {
        seen = form.Columns->Zoom();
    } else if (probe == QLatin1String("frozen")) {
        seen = form.DBGrid->FrozenColumns();
    } else if (probe == QLatin1String("hide empty")) {
        seen = form.Columns->HidesEmptyColumns();
    } else if (probe == QLatin1String("shown columns")) {
        seen = 0;
        for (int col = 0; col < form.DBGrid->ColumnCount(); ++col)
            seen += !form.DBGrid->isColumnHidden(col);
    } else if (probe == QLatin1String("width of X")) {
        seen = form.Columns->BaseWidth(3);
    } else if (probe == QLatin1String("state")) {
        seen = int(form.windowState());
    } else if (probe == QLatin1String("on screen")) {
        // 1 only when the window lies within the available screen area and has a size.
        seen = screen.contains(form.geometry()) && form.width() > 0 && form.height() > 0;
    } else if (probe == QLatin1String("recent files")) {
        seen = int(form.RecentFiles().size());
    } else if (probe == QLatin1String("plot fits")) {
        const QDockWidget& dock = form.Panes->Dock(SidePanes::Plot);
        QTRY_VERIFY(dock.isVisible() && dock.width() > 0);
        const bool below = form.Panes->Docks().dockWidgetArea(&form.Panes->Dock(SidePanes::Plot)) ==
                           Qt::BottomDockWidgetArea;
        // A plot docked below is measured by its height against the screen's height, and one
        // beside the grid by its width against the screen's width. The grid must keep some width
        // as well.
        const int size = below ? dock.height() : dock.width();
        const int extent = below ? screen.height() : screen.width();
        seen = form.Panes->PlotView().isVisible() && form.DBGrid->width() > 0 && size <= extent;
    } else if (probe == QLatin1String("plot below")) {
        seen = form.Panes->Docks().dockWidgetArea(&form.Panes->Dock(SidePanes::Plot)) ==
               Qt::BottomDockWidgetArea;
    } else if (probe == QLatin1String("pane plot open")) {
        seen = form.Panes->IsOpen(SidePanes::Plot);
    } else if (probe == QLatin1String("pane part open")) {
        seen = form.Panes->IsOpen(SidePanes::Part);
    } else if (probe == QLatin1String("pane plot x")) {
        seen = form.Panes->PlotView().XField();
    } else if (probe == QLatin1String("grid room")) {
        // Both panes are opened, and the grid must then get at least the room GridRoom gives for
        // the dock area's size.
        form.Panes->SetOpen(SidePanes::Plot, true);
        form.Panes->SetOpen(SidePanes::Part, true);
        QTRY_VERIFY(form.Panes->PartView().isVisible());
        const QSize room = form.Panes->GridRoom(form.Panes->Docks().size());
        QTRY_VERIFY(form.DBGrid->width() >= room.width() && form.DBGrid->height() >= room.height());
        seen = 1;
    }
    QCOMPARE(seen, expected);
    const auto* said = form.StatusBar->findChild<QLabel*>(QStringLiteral("IgnoredSettings"));
    // When no label exists, the row must expect an empty note.
    QCOMPARE(said ? said->text() : QString(), note);
    if (said) QVERIFY(said->isVisible());
    QCOMPARE(errorBoxes_, QStringList());
}

int main(int argc, char** argv) {
    KivApplication app(argc, argv);
    TestSettings test;
    QTEST_SET_MAIN_SOURCE_PATH
    return QTest::qExec(&test, argc, argv);
}
#include "tst_settings.moc"
