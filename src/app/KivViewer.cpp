// The viewer's entry: the command line, the application object, the style, the main window, the
// event loop.
#include "CommandLine.h"
#include "KivApplication.h"
#include "KivMain.h"
#include "LiveTemporaries.h"
#include "NativeName.h"
#include "StyleManager.h"

#include <QDir>
#include <QIcon>
#include <QTimer>

#ifdef Q_OS_WIN
// shellapi.h needs windows.h before it.
// clang-format off
#include <windows.h>
#include <shellapi.h>
// clang-format on
#endif

namespace {

QStringList Arguments([[maybe_unused]] int argc, [[maybe_unused]] char** argv) {
    QStringList arguments;
#ifdef Q_OS_WIN
    // The C runtime's arguments are in the ANSI code page, which cannot name every file: the
    // wide command line can.
    int count = 0;
    wchar_t** wide = ::CommandLineToArgvW(::GetCommandLineW(), &count);
    for (int i = 0; i < count; ++i)
        arguments << QString::fromWCharArray(wide[i]);
    ::LocalFree(wide);
#else
    for (int i = 0; i < argc; ++i)
        arguments << NativeName::Decode(argv[i]); // a name need not be UTF-8: its bytes are kept
#endif
    return arguments;
}

} // namespace

int main(int argc, char** argv) {
    const QStringList arguments = Arguments(argc, argv);
    // A window closed by a signal leaves no half-written export behind.
    kiv::LiveTemporaries::RemoveOnSignals();
    const CommandLine command = ParseCommandLine(arguments);
    if (command.exitCode) return *command.exitCode;

    // Qt sees the program's name only: a file named "-reverse" or "-widgetcount" is the viewer's
    // to open, never an option for Qt.
    int qtArgc = 1;
    char* qtArgv[] = {argv[0], nullptr};
    KivApplication app(qtArgc, qtArgv);
    // Every size of the icon the build drew; each file tells its own size.
    QIcon icon;
    for (const QFileInfo& file :
         QDir(QStringLiteral(":/images"), QStringLiteral("icon-*.png")).entryInfoList())
        icon.addFile(file.filePath());
    QApplication::setWindowIcon(icon);
    // Styled before the window exists, so the window is built styled; without the style the
    // viewer still runs, in the platform's look.
    StyleManager::TrySetStyle(QString::fromLatin1(StyleManager::DefaultStyleName), true);
    TKivMainForm KivMainForm;
    KivMainForm.show();
    // Once the window is up, so a message box about the file has its window behind it.
    if (!command.file.isEmpty())
        QTimer::singleShot(0, &KivMainForm, [&] { OpenStartFile(KivMainForm, command.file); });
    return app.exec();
}
