// render: a picture of the main window showing a file, made without a display.
#include "KivApplication.h"
#include "LoadError.h"
#include "NativeName.h"
#include "PictureArgs.h"
#include "PictureLimits.h"
#include "QtVerbs.h"
#include "ReplacementDevice.h"
#include "WindowPicture.h"

#include <QFileInfo>
#include <filesystem>
#include <iostream>
#include <optional>

namespace kiv::cli {
namespace {

constexpr const char* RenderUsage = "usage: kivviewer-cli render FILE --out PNG [--size WxH] [--filter TEXT] "
                                    "[--left-col F] [--top-row R] [--frozen N]\n";

// What Qt's offscreen platform says about a desktop session a picture does not need. Scripts read
// render's stderr as its error report, so exactly these lines are dropped; every other message
// goes on to Qt's own handler.
bool IsPlatformNoise(QtMsgType type, const QString& message) {
    return type == QtWarningMsg && (message.startsWith(u"QStandardPaths: XDG_RUNTIME_DIR not set") ||
                                    message == u"This plugin does not support propagateSizeHints()");
}

QtMessageHandler qtHandler = nullptr;

void DropPlatformNoise(QtMsgType type, const QMessageLogContext& context, const QString& message) {
    if (!IsPlatformNoise(type, message)) qtHandler(type, context, message);
}

} // namespace

void DropPlatformNoiseMessages() {
    qtHandler = qInstallMessageHandler(DropPlatformNoise);
}

int RunRender(const Args& args) {
    RenderRequest request;
    std::optional<std::string> path, out;
    GivenOptions given;
    for (size_t i = 0; i < args.size(); ++i) {
        const std::string& a = args[i];
        const bool hasValue = i + 1 < args.size();
        if (a.starts_with("--") && !given.First(a)) {
            std::cerr << "kivviewer-cli render: " << a << " given twice\n" << RenderUsage;
            return ExitUsage;
        }
        if (a == "--out" && hasValue) {
            out = args[++i];
        } else if (a == "--size" && hasValue) {
            const auto size = ParsePictureSize(args[++i]);
            if (!size) {
                std::cerr << RenderUsage;
                return ExitUsage;
            }
            request.clientSize = QSize(size->width, size->height);
        } else if (a == "--filter" && hasValue) {
            request.filter = QString::fromStdString(args[++i]);
        } else if ((a == "--left-col" || a == "--top-row" || a == "--frozen") && hasValue) {
            const auto value = ParseNonNegative(args[++i]);
            if (!value) {
                std::cerr << RenderUsage;
                return ExitUsage;
            }
            (a == "--left-col"  ? request.leftCol
             : a == "--top-row" ? request.topRow
                                : request.frozenColumns) = *value;
        } else if (!path && (a.empty() || a[0] != '-' || a == "-")) {
            path = a;
        } else {
            std::cerr << RenderUsage;
            return ExitUsage;
        }
    }
    if (!path || !out || out->empty()) {
        std::cerr << RenderUsage;
        return ExitUsage;
    }
    if (!PictureFits(request.clientSize.width(), request.clientSize.height())) {
        std::cerr << PictureTooLarge(request.clientSize.width(), request.clientSize.height()) << '\n';
        return ExitUsage;
    }
    // The name's own bytes, which need not be UTF-8 (Qt's conversion would lose them).
    const QString fileName = NativeName::Decode(*path);
    std::error_code statusError;
    const auto status = std::filesystem::status(NativeName::FsPath(fileName), statusError);
    const QFileInfo file(fileName);
    if (!std::filesystem::exists(status) || std::filesystem::is_directory(status)) {
        std::cerr << "kivviewer-cli: no such file: " << *path << '\n';
        return ExitUsage;
    }
    request.file = file.filePath();

    // Always offscreen: the picture must not depend on a display being there.
    qputenv("QT_QPA_PLATFORM", "offscreen");
    DropPlatformNoiseMessages();
    int argc = 1;
    char name[] = "kivviewer-cli";
    char* argv[] = {name, nullptr};
    KivApplication app(argc, argv);
    // No one is there to dismiss a message box: failures go to stderr, in UTF-8 as every other
    // message of the tool (the ANSI code page on Windows would lose what it cannot spell).
    KivApplication::SetErrorBox(
        [](const QString& message, bool) { std::cerr << message.toUtf8().constData() << '\n'; });
    QImage picture;
    try {
        picture = RenderMainWindow(request);
    } catch (const LoadError& e) {
        std::cerr << e.what() << '\n';
        return ExitReadFailed;
    }
    try {
        WritePng(picture, *out);
    } catch (const WriteError& e) {
        std::cerr << "kivviewer-cli: cannot write " << *out << ": " << e.what() << '\n';
        return ExitReadFailed;
    }
    return ExitOk;
}

} // namespace kiv::cli
