#include "CommandLine.h"

#include "HandlerEdge.h"
#include "KivApplication.h"
#include "KivMain.h"

#include <QCommandLineParser>
#include <QFileInfo>
#include <cstdio>

namespace {

void Print(std::FILE* stream, const QString& text) {
    const QByteArray bytes = text.toLocal8Bit();
    std::fwrite(bytes.constData(), 1, size_t(bytes.size()), stream);
    std::fflush(stream);
}

} // namespace

CommandLine ParseCommandLine(const QStringList& arguments) {
    QCommandLineParser parser;
    parser.setApplicationDescription(QStringLiteral("Kiv Viewer: shows a measurement result file."));
    const QCommandLineOption help({QStringLiteral("h"), QStringLiteral("help")},
                                  QStringLiteral("Shows this help and exits."));
    const QCommandLineOption version({QStringLiteral("v"), QStringLiteral("version")},
                                     QStringLiteral("Shows the version and exits."));
    parser.addOption(help);
    parser.addOption(version);
    parser.addPositionalArgument(QStringLiteral("FILE"), QStringLiteral("The file to open at start."),
                                 QStringLiteral("[FILE]"));
    CommandLine result;
    const bool parsed = parser.parse(arguments);
    // Without an application object the parser does not know the program's name.
    const QString usage = parser.helpText().replace(QStringLiteral("<executable_name>"),
                                                    QFileInfo(arguments.value(0)).fileName());
    if (!parsed || parser.positionalArguments().size() > 1) {
        Print(stderr, (parsed ? QStringLiteral("Too many files: give one.") : parser.errorText()) +
                          QStringLiteral("\n\n") + usage);
        result.exitCode = 2;
    } else if (parser.isSet(help)) {
        Print(stdout, usage);
        result.exitCode = 0;
    } else if (parser.isSet(version)) {
        Print(stdout, QStringLiteral("Kiv Viewer %1\n").arg(QStringLiteral(PROJECT_VERSION_TEXT)));
        result.exitCode = 0;
    } else {
        result.file = parser.positionalArguments().value(0);
    }
    return result;
}

void OpenStartFile(TKivMainForm& form, const QString& file) {
    // Recent files and the status bar hold whole paths; the working folder is gone with the shell.
    // Made whole without looking at the disk; the load finds out what the name stands for.
    const QString path = QFileInfo(file).absoluteFilePath();
    HandlerEdge::Run([&] { form.OpenFileSayingIfMissing(path); });
}
