// Ways into a report besides the open button's dialog: files dropped on the window, the open
// button's recent-files menu, and the dialog's start folder, name box and clean-up.
#include "CommandLine.h"
#include "FileDropOpener.h"
#include "KivApplication.h"
#include "KivMain.h"
#include "NativeName.h"
#include "OpenDialogShowing.h"
#include "RecentFilesMenu.h"
#include "StyleManager.h"

#include <QAbstractItemView>
#include <QCompleter>
#include <QDir>
#include <QFile>
#include <QFileDialog>
#include <QLabel>
#include <QLineEdit>
#include <QMenu>
#include <QMimeData>
#include <QStatusBar>
#include <QTemporaryDir>
#include <QScopeGuard>
#include <QTest>
#include <QTimer>
#include <QToolButton>
#include <QUrl>
#include <cstdio>
#include <functional>
#include <memory>
#include <utility>

namespace {

const QString WindowFixture = QStringLiteral(KIV_FIXTURES "/app/window.csv");
// Loads on the caller's thread: these tests are about how a file is chosen, not how it loads.
const TKivMainForm::Options NoSettings{.useSettings = false, .onStep = {}, .backgroundLoad = false};

// A copy of the fixture under the given name in dir.
QString Copy(const QTemporaryDir& dir, const QString& name) {
    const QString path = dir.filePath(name);
    QDir().mkpath(QFileInfo(path).path());
    if (!QFile::copy(WindowFixture, path)) return QString();
    return path;
}

// A drag's way through a control: entering, then dropping where it entered. True when the control
// took the drop.
bool DropOn(QWidget* target, const QMimeData& data,
            Qt::DropActions actions = Qt::CopyAction | Qt::MoveAction) {
    const QPointF at = QRectF(target->rect()).center();
    QDragEnterEvent enter(at.toPoint(), actions, &data, Qt::LeftButton, Qt::NoModifier);
    QApplication::sendEvent(target, &enter);
    if (!enter.isAccepted()) return false;
    QDropEvent drop(at, actions, &data, Qt::LeftButton, Qt::NoModifier);
    QApplication::sendEvent(target, &drop);
    return drop.isAccepted();
}

std::unique_ptr<QMimeData> Files(const QStringList& paths) {
    auto data = std::make_unique<QMimeData>();
    QList<QUrl> urls;
    for (const QString& path : paths)
        urls << (path.contains(QLatin1String("://")) ? QUrl(path) : QUrl::fromLocalFile(path));
    data->setUrls(urls);
    // File managers offer the names as text as well, which a text box would take.
    data->setText(paths.join(QLatin1Char('\n')));
    return data;
}

QWidget* Control(TKivMainForm& form, const QString& name) {
    if (name == QLatin1String("viewport")) return form.DBGrid->viewport();
    if (name == QLatin1String("grid")) return form.DBGrid;
    if (name == QLatin1String("filter box")) return form.FilterEdit;
    if (name == QLatin1String("top bar")) return form.PnlTop;
    if (name == QLatin1String("status bar")) return form.StatusBar;
    return form.Logo;
}

// Clicks the open button and answers the dialog from inside its own event loop, as a user would:
// notes the folder it starts in and the name selected in its name box, then types `typed` and
// presses Enter (an empty `typed`: cancels), with `listUp` once the completion list shows.
std::pair<QString, QString> AnswerOpenDialog(TKivMainForm& form, const QString& typed, bool listUp = false) {
    std::pair<QString, QString> start;
    std::function<void()> answer = [&] {
        auto* dialog = qobject_cast<QFileDialog*>(QApplication::activeModalWidget());
        if (!dialog || !dialog->isVisible()) {
            QTimer::singleShot(0, &form, answer);
            return;
        }
        QLineEdit* box = OpenDialogShowing::NameBox(*dialog);
        start = {QDir(dialog->directory()).canonicalPath(), box->selectedText()};
        if (typed.isEmpty()) {
            dialog->reject();
            return;
        }
        // The user types where the keyboard is: in the name box (the dialog's list acts on what
        // is typed only then).
        QApplication::setActiveWindow(dialog);
        box->setFocus();
        box->selectAll();
        QTest::keyClicks(box, typed);
        // The list fills from the file system in the background.
        if (listUp && !QTest::qWaitFor([&] { return box->completer()->popup()->isVisible(); })) {
            dialog->reject();
            return;
        }
        // Through the window system, so the key goes where a user's would: to the list while it
        // shows.
        QTest::keyClick(dialog->windowHandle(), Qt::Key_Return);
        // A key that opened nothing leaves the dialog up: fail, never hang.
        if (dialog->isVisible()) {
            start = {};
            dialog->reject();
        }
    };
    QTimer::singleShot(0, &form, answer);
    QTest::mouseClick(form.ToolBtnOpen, Qt::LeftButton, {}, QPoint(25, 25));
    return start;
}

} // namespace

class TestOpenWays : public QObject {
    Q_OBJECT
    QStringList messages_;
    std::unique_ptr<QTemporaryDir> dir_;

  private slots:
    void initTestCase() {
        KivApplication::SetErrorBox([this](const QString& message, bool) { messages_ << message; });
        QVERIFY(StyleManager::TrySetStyle(QStringLiteral("YornSlateGray"), true));
    }
    void init() {
        messages_.clear();
        dir_ = std::make_unique<QTemporaryDir>();
    }

    void droppedFileOpens_data() {
        QTest::addColumn<QString>("control");
        for (const char* control : {"viewport", "grid", "filter box", "top bar", "status bar", "logo"})
            QTest::newRow(control) << QString::fromLatin1(control);
    }
    void droppedFileOpens() {
        QFETCH(QString, control);
        TKivMainForm form(NoSettings);
        form.show();
        const QString first = Copy(*dir_, "first.csv");
        const QString second = Copy(*dir_, "second.csv");
        // Of several things dropped at once the first local file counts.
        const auto data = Files({"https://example.invalid/web.csv", first, second});
        QVERIFY(DropOn(Control(form, control), *data));
        QCOMPARE(form.StatusText(), first);
        QCOMPARE(form.Cds.RecordCount(), size_t(12));
        QCOMPARE(form.RecentFiles(), QStringList{first});
        QVERIFY(form.FilterEdit->text().isEmpty()); // not pasted as filter text
        QCOMPARE(form.focusWidget(), form.DBGrid);
        QVERIFY(messages_.isEmpty());
    }

    void dropThatIsNoFile_data() {
        QTest::addColumn<QString>("control");
        QTest::addColumn<bool>("taken");
        QTest::newRow("text on the filter box") << "filter box" << true;
        QTest::newRow("text on the grid") << "viewport" << false;
        QTest::newRow("text on the status bar") << "status bar" << false;
    }
    void dropThatIsNoFile() {
        QFETCH(QString, control);
        QFETCH(bool, taken);
        TKivMainForm form(NoSettings);
        form.show();
        QMimeData text;
        text.setText(QStringLiteral("PT"));
        QCOMPARE(DropOn(Control(form, control), text), taken);
        QCOMPARE(form.FilterEdit->text(), taken ? QStringLiteral("PT") : QString());
        QVERIFY(form.StatusText().isEmpty());
        QVERIFY(form.RecentFiles().isEmpty());
    }

    void dropOnlyCopiesOrLinks() {
        TKivMainForm form(NoSettings);
        form.show();
        const auto data = Files({Copy(*dir_, "a.csv")});
        // A source that offers only a move would delete its file after a taken drop.
        QVERIFY(!DropOn(form.DBGrid->viewport(), *data, Qt::MoveAction));
        QVERIFY(form.StatusText().isEmpty());
        QVERIFY(DropOn(form.DBGrid->viewport(), *data, Qt::LinkAction));
        QCOMPARE(form.StatusText(), dir_->filePath("a.csv"));
    }

    void droppedUnreadableFileIsReported() {
        TKivMainForm form(NoSettings);
        form.show();
        const QString good = Copy(*dir_, "good.csv");
        form.OpenFile(good);
        const auto data = Files({QStringLiteral(KIV_FIXTURES "/utf16-single-byte.csv")});
        QVERIFY(DropOn(form.DBGrid->viewport(), *data));
        QCOMPARE(messages_.size(), 1);
        QCOMPARE(form.Cds.RecordCount(), size_t(12));
        QCOMPARE(form.RecentFiles(), QStringList{good});
    }

    // What a dropped name stands for is said in German, as on every other way of opening.
    void droppedNameThatIsNoFile_data() {
        QTest::addColumn<QString>("what");
        QTest::addColumn<QString>("said");
        QTest::newRow("folder") << "folder" << "ist ein Ordner, keine Datei.";
        QTest::newRow("dangling link") << "dangling" << "ist ein Verweis auf eine Datei, die es nicht gibt.";
    }
    void droppedNameThatIsNoFile() {
        QFETCH(QString, what);
        QFETCH(QString, said);
        const QString shown = Copy(*dir_, "shown.csv");
        const QString dropped = dir_->filePath(what);
        if (what == QLatin1String("folder"))
            QVERIFY(QDir().mkpath(dropped));
        else
            QVERIFY(QFile::link(dir_->filePath("gone.csv"), dropped));
        TKivMainForm form(NoSettings);
        form.show();
        form.OpenFile(shown);
        QVERIFY(DropOn(form.DBGrid->viewport(), *Files({dropped})));
        QCOMPARE(messages_.size(), 1);
        QVERIFY2(messages_[0].contains(dropped + QLatin1Char(' ') + said), qPrintable(messages_[0]));
        QCOMPARE(form.StatusText(), shown);
    }

    void recentMenuListsNewestFirst() {
        TKivMainForm form(NoSettings);
        QStringList opened;
        for (int i = 1; i <= 7; ++i) {
            opened.prepend(Copy(*dir_, QString("run %1 & more.csv").arg(i)));
            form.OpenFile(opened.first());
        }
        QVERIFY(QFile::remove(opened[1]));
        QCOMPARE(form.ToolBtnOpen->popupMode(), QToolButton::MenuButtonPopup);
        QMenu* menu = form.RecentMenu->Menu();
        QCOMPARE(form.ToolBtnOpen->menu(), menu);
        emit menu->aboutToShow();
        const QList<QAction*> actions = menu->actions();
        QCOMPARE(actions.size(), RecentFilesMenu::MaxEntries);
        for (int i = 0; i < actions.size(); ++i) {
            QCOMPARE(actions[i]->text().replace("&&", "&"), QDir::toNativeSeparators(opened[i]));
            QCOMPARE(actions[i]->isEnabled(), i != 1); // the removed file cannot be chosen
        }

        actions[3]->trigger();
        QCOMPARE(form.StatusText(), opened[3]);
        QCOMPARE(form.RecentFiles().first(), opened[3]);
        // The menu is read again each time it opens.
        emit menu->aboutToShow();
        QCOMPARE(menu->actions().first()->text().replace("&&", "&"), QDir::toNativeSeparators(opened[3]));
        QVERIFY(messages_.isEmpty());
    }

    void recentMenuWithoutFiles() {
        TKivMainForm form(NoSettings);
        QMenu* menu = form.RecentMenu->Menu();
        emit menu->aboutToShow();
        QCOMPARE(menu->actions().size(), 1);
        QVERIFY(!menu->actions().first()->isEnabled());
    }

    void recentMenuFileFailingToLoad() {
        TKivMainForm form(NoSettings);
        const QString spoilt = Copy(*dir_, "spoilt.csv");
        form.OpenFile(spoilt);
        const QString good = Copy(*dir_, "good.csv");
        form.OpenFile(good);
        // Rewritten since it was opened, into something that cannot be read.
        QVERIFY(QFile::remove(spoilt));
        QVERIFY(QFile::copy(QStringLiteral(KIV_FIXTURES "/utf16-single-byte.csv"), spoilt));
        emit form.RecentMenu->Menu()->aboutToShow();
        form.RecentMenu->Menu()->actions().at(1)->trigger();
        QCOMPARE(messages_.size(), 1);
        QCOMPARE(form.Cds.RecordCount(), size_t(12));
        QCOMPARE(form.StatusText(), good); // the report shown, not the one that failed
    }

    void dialogStartsAtNewestExistingFile() {
        const QString older = Copy(*dir_, "older/a.csv");
        const QString newer = Copy(*dir_, "newer/b.csv");
        QVERIFY(QFile::remove(newer));
        QFileDialog dialog;
        QWidget window;
        {
            const OpenDialogShowing showing(dialog, window, {dir_->filePath("gone/x.csv"), newer, older});
            QCOMPARE(QDir(dialog.directory()).canonicalPath(), QDir(dir_->filePath("older")).canonicalPath());
        }
        {
            // Nothing existing: the dialog stays where it is.
            const OpenDialogShowing showing(dialog, window, {newer});
            QCOMPARE(QDir(dialog.directory()).canonicalPath(), QDir(dir_->filePath("older")).canonicalPath());
        }
    }

    // However the shown report came in, the dialog offers it again: its folder, its name selected.
    void dialogOffersTheShownReport_data() {
        QTest::addColumn<QString>("way");
        QTest::addColumn<QString>("offered"); // folder/name under the test's folder; empty: none
        QTest::newRow("command line") << "command line"
                                      << "b/second.csv";
        QTest::newRow("drop") << "drop"
                              << "b/second.csv";
        QTest::newRow("recent menu") << "recent menu"
                                     << "a/first.csv";
        QTest::newRow("dialog") << "dialog"
                                << "b/second.csv";
        QTest::newRow("dialog, a missing name typed") << "missing typed"
                                                      << "b/second.csv";
        QTest::newRow("restart") << "restart"
                                 << "b/second.csv";
        QTest::newRow("shown report deleted") << "deleted"
                                              << "a/first.csv";
        QTest::newRow("nothing opened yet") << "nothing" << "";
    }
    void dialogOffersTheShownReport() {
        QFETCH(QString, way);
        QFETCH(QString, offered);
        const QString first = Copy(*dir_, "a/first.csv");
        const QString second = Copy(*dir_, "b/second.csv");
        TKivMainForm::Options options = NoSettings;
        if (way == QLatin1String("restart")) {
            // Another session opened both and closed; this one shows nothing yet.
            options.useSettings = true;
            TKivMainForm before(options);
            before.OpenFile(first);
            before.OpenFile(second);
            before.close();
        }
        TKivMainForm form(options);
        form.show();
        QVERIFY(QTest::qWaitForWindowExposed(&form));
        if (way == QLatin1String("command line")) {
            OpenStartFile(form, second);
        } else if (way == QLatin1String("drop")) {
            QVERIFY(DropOn(form.DBGrid->viewport(), *Files({second})));
        } else if (way == QLatin1String("recent menu")) {
            form.OpenFile(first);
            form.OpenFile(second);
            emit form.RecentMenu->Menu()->aboutToShow();
            form.RecentMenu->Menu()->actions().at(1)->trigger();
        } else if (way == QLatin1String("dialog")) {
            form.OpenFile(Copy(*dir_, "b/third.csv"));
            QVERIFY(!AnswerOpenDialog(form, QStringLiteral("second.csv"), true).first.isEmpty());
            QCOMPARE(form.StatusText(), second);
        } else if (way == QLatin1String("missing typed")) {
            form.OpenFile(first);
            form.OpenFile(second);
            QVERIFY(!AnswerOpenDialog(form, QStringLiteral("nowhere.csv")).first.isEmpty());
            QCOMPARE(messages_.size(), 1);
            messages_.clear();
        } else if (way == QLatin1String("deleted")) {
            form.OpenFile(first);
            form.OpenFile(second);
            QVERIFY(QFile::remove(second));
        }
        const auto [folder, name] = AnswerOpenDialog(form, QString());
        if (offered.isEmpty()) {
            QVERIFY(name.isEmpty());
        } else {
            const QFileInfo expected(dir_->filePath(offered));
            QCOMPARE(folder, expected.dir().canonicalPath());
            QCOMPARE(name, expected.fileName());
        }
        QVERIFY(messages_.isEmpty());
    }

    // A name whose bytes are no UTF-8 opens like any other, on every way that hands over bytes.
    void nameThatIsNoText_data() {
        QTest::addColumn<QString>("way");
        for (const char* way : {"command line", "drop", "recent menu", "reload", "followed"})
            QTest::newRow(way) << QString::fromLatin1(way);
    }
    void nameThatIsNoText() {
        QFETCH(QString, way);
        const QByteArray bytes = QFile::encodeName(dir_->path()) + "/Pr\xfc" "fung \xff.csv";
        QFile fixture(WindowFixture);
        QVERIFY(fixture.open(QIODevice::ReadOnly));
        FILE* made = std::fopen(bytes.constData(), "wb");
        QVERIFY(made);
        // QTemporaryDir cannot name it either.
        const auto removed = qScopeGuard([&] { std::remove(bytes.constData()); });
        const QByteArray content = fixture.readAll();
        QCOMPARE(std::fwrite(content.constData(), 1, size_t(content.size()), made), size_t(content.size()));
        std::fclose(made);
        const QString name = NativeName::Decode(bytes);
        const QString other = Copy(*dir_, "other.csv");
        TKivMainForm form(NoSettings);
        form.show();
        QVERIFY(QTest::qWaitForWindowExposed(&form));
        if (way == QLatin1String("command line")) {
            OpenStartFile(form, name);
        } else if (way == QLatin1String("drop")) {
            auto data = std::make_unique<QMimeData>();
            // As a file manager sends it: the bytes percent-encoded.
            data->setUrls({QUrl::fromEncoded("file://" + bytes.toPercentEncoding("/"))});
            QVERIFY(DropOn(form.DBGrid->viewport(), *data));
        } else if (way == QLatin1String("recent menu")) {
            form.OpenFile(name);
            form.OpenFile(other);
            emit form.RecentMenu->Menu()->aboutToShow();
            QAction* entry = form.RecentMenu->Menu()->actions().at(1);
            QVERIFY(entry->isEnabled());
            entry->trigger();
        } else if (way == QLatin1String("followed")) {
            form.OpenFile(name);
            // Written in place by another program: read again by itself.
            FILE* writer = std::fopen(bytes.constData(), "ab");
            QVERIFY(writer);
            std::fputs("PT,P9,1,2,3\n", writer);
            std::fclose(writer);
            QTRY_COMPARE(form.Cds.RecordCount(), size_t(13));
        } else {
            form.OpenFile(name);
            form.CloseFile();
            form.OpenFile(other);
            form.OpenFile(name);
            form.Reload();
        }
        QVERIFY2(messages_.isEmpty(), qPrintable(messages_.join('\n')));
        QCOMPARE(form.StatusText(), name);
        QCOMPARE(form.Cds.RecordCount(), size_t(way == QLatin1String("followed") ? 13 : 12));
        // The dialog lists the name with U+FFFD for its bytes: it starts in the folder, offering none.
        const auto [folder, offered] = AnswerOpenDialog(form, QString());
        QCOMPARE(folder, QDir(dir_->path()).canonicalPath());
        QVERIFY(offered.isEmpty());
    }

    // The settings store holds text: such a name is a recent file for this run only, never
    // another name after a restart.
    void nameThatIsNoTextIsNotStored() {
        const QByteArray bytes = QFile::encodeName(dir_->path()) + "/\xff.csv";
        QVERIFY(QFile::copy(WindowFixture, dir_->filePath("plain.csv")));
        QCOMPARE(std::rename(QFile::encodeName(dir_->filePath("plain.csv")).constData(), bytes.constData()), 0);
        const auto removed = qScopeGuard([&] { std::remove(bytes.constData()); });
        const QString other = Copy(*dir_, "other.csv");
        TKivMainForm::Options options = NoSettings;
        options.useSettings = true;
        {
            TKivMainForm before(options);
            before.OpenFile(other);
            before.OpenFile(NativeName::Decode(bytes));
            QCOMPARE(before.RecentFiles().mid(0, 2), (QStringList{NativeName::Decode(bytes), other}));
            before.close();
        }
        // Earlier tests of this program may have stored files of their own behind these.
        TKivMainForm after(options);
        QCOMPARE(after.RecentFiles().first(), other);
        for (const QString& file : after.RecentFiles()) QVERIFY(!file.contains(QChar(0xFFFD)));
        QVERIFY(messages_.isEmpty());
    }

    void dialogLeavesNothingOnScreen() {
        QFileDialog dialog;
        dialog.setOption(QFileDialog::DontUseNativeDialog);
        QWidget window;
        window.show();
        QLineEdit* box = OpenDialogShowing::NameBox(dialog);
        QVERIFY(box && box->completer());
        QAbstractItemView* popup = box->completer()->popup();
        {
            const OpenDialogShowing showing(dialog, window, {});
            dialog.show();
            QVERIFY(QTest::qWaitForWindowExposed(&dialog));
            // The dialog's file model fills in the background: ask again until it has names to offer.
            QTRY_VERIFY((box->completer()->complete(), popup->isVisible()));
            dialog.hide();
        }
        QVERIFY(!popup->isVisible());
        QVERIFY(!QApplication::activePopupWidget());
        QTRY_COMPARE(QApplication::activeWindow(), &window);
    }

    // The open button with the real dialog: a name typed there opens that file, by Enter in the
    // name box or in the completion list showing under it.
    void openButtonWithTheRealDialog_data() {
        QTest::addColumn<QString>("typed");
        QTest::addColumn<bool>("listUp");
        QTest::addColumn<QString>("opened"); // empty: "nicht gefunden"
        QTest::newRow("a name") << "c.csv" << false << "c.csv";
        QTest::newRow("exists as typed, beside its .csv") << "PROTOKOLL" << false << "PROTOKOLL";
        QTest::newRow("exists as typed, the list up") << "PROTOKOLL" << true << "PROTOKOLL";
        QTest::newRow("only with .csv") << "d" << false << "d.csv";
        QTest::newRow("missing") << "nowhere" << false << "";
        QTest::newRow("a whole path, the list up") << "@/newer/c.csv" << true << "c.csv";
    }
    void openButtonWithTheRealDialog() {
        QFETCH(QString, typed);
        QFETCH(bool, listUp);
        QFETCH(QString, opened);
        for (const char* name : {"newer/PROTOKOLL", "newer/PROTOKOLL.csv", "newer/d.csv"})
            QVERIFY(!Copy(*dir_, name).isEmpty());
        const QString older = Copy(*dir_, "older/a.csv");
        const QString newer = Copy(*dir_, "newer/b.csv");
        QVERIFY(!Copy(*dir_, "newer/c.csv").isEmpty());
        TKivMainForm form(NoSettings);
        form.OpenFile(older);
        form.OpenFile(newer);
        form.show();
        QVERIFY(QTest::qWaitForWindowExposed(&form));
        typed.replace(QLatin1Char('@'), dir_->path());
        const auto [startFolder, startName] = AnswerOpenDialog(form, typed, listUp);
        QCOMPARE(startFolder, QDir(dir_->filePath("newer")).canonicalPath());
        QCOMPARE(startName, QStringLiteral("b.csv"));
        const QString folder = QDir(dir_->filePath("newer")).canonicalPath();
        if (opened.isEmpty()) {
            QCOMPARE(messages_.size(), 1);
            QVERIFY2(messages_[0].startsWith(QStringLiteral("Datei %1/%2 nicht gefunden.").arg(folder, typed)),
                     qPrintable(messages_[0]));
            messages_.clear();
            QCOMPARE(form.StatusText(), newer);
        } else {
            QCOMPARE(QFileInfo(form.StatusText()).canonicalFilePath(),
                     QFileInfo(folder + QLatin1Char('/') + opened).canonicalFilePath());
            QCOMPARE(form.Cds.RecordCount(), size_t(12));
        }
        QVERIFY(!form.OpenDlg->isVisible());
        QVERIFY(!QApplication::activePopupWidget());
    }
};

int main(int argc, char** argv) {
    KivApplication app(argc, argv);
    TestOpenWays test;
    QTEST_SET_MAIN_SOURCE_PATH
    return QTest::qExec(&test, argc, argv);
}

#include "tst_openways.moc"
