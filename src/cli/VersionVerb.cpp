// version: the version record of an executable, as the about box shows it.
#include "FileVersion.h"
#include "SelfPath.h"
#include "Utf8Path.h"
#include "Verbs.h"

#include <filesystem>
#include <iostream>
#include <optional>

namespace kiv::cli {
namespace {

// The viewer's executable lies beside this program.
std::string ViewerNextToMe() {
    return PathUtf8(ExecutableDir() / ProgramFileName("kivviewer"));
}

} // namespace

int RunVersion(const Args& args) {
    bool withBuild = false;
    std::optional<std::string> path;
    for (const std::string& arg : args) {
        if (arg == "--build" && !withBuild)
            withBuild = true;
        else if (!path && (arg.empty() || arg[0] != '-' || arg == "-"))
            path = arg;
        else {
            std::cerr << "usage: kivviewer-cli version [--build] [FILE]\n";
            return ExitUsage;
        }
    }
    try {
        std::cout << GetFileVersionText(path ? *path : ViewerNextToMe(), withBuild) << '\n';
    } catch (const SystemError& e) {
        std::cerr << e.what() << '\n';
        return ExitReadFailed;
    }
    return ExitOk;
}

} // namespace kiv::cli
