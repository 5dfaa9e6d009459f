#pragma once

#include <QString>
#include <QStringList>
#include <optional>

class TKivMainForm;

// What the viewer's command line asks for: `kivviewer [FILE]`, as a desktop entry's
// `Exec=kivviewer %f` calls it.
struct CommandLine {
    QString file; // as given; empty when none was named
    // Set when the program is done without a window: --help and --version (0, on stdout) or a
    // bad command line (2, the usage on stderr).
    std::optional<int> exitCode;
};

// Reads the arguments (the program name first). Needs no application object, so --help and
// --version work without a display.
CommandLine ParseCommandLine(const QStringList& arguments);

// Opens the file named on the command line as the open command does. The user named it
// explicitly, so a file that is not there gets a message box ("Datei ... nicht gefunden.").
void OpenStartFile(TKivMainForm& form, const QString& file);
