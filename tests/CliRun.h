#pragma once

// Runs a real executable, by default build/bin/kivviewer-cli: its output and exit codes are what
// users script against, so the CLI tests look at them from outside.

#include <QProcess>
#include <QStringList>

struct CliResult {
    int exitCode; // -1 when the program crashed or did not finish
    QByteArray out, err;
};

inline CliResult RunCli(const QStringList& args,
                        const QString& program = QStringLiteral(KIV_BIN_DIR "/kivviewer-cli")) {
    QProcess process;
    process.start(program, args);
    const bool finished = process.waitForFinished(60000);
    return {finished && process.exitStatus() == QProcess::NormalExit ? process.exitCode() : -1,
            process.readAllStandardOutput(), process.readAllStandardError()};
}
