#pragma once

#include <memory>
#include <set>
#include <span>
#include <string>
#include <vector>

namespace kiv {
class TextMeasurer;
class Plot;
struct PlotOp;
} // namespace kiv

namespace kiv::cli {

using Args = std::vector<std::string>;

// Exit codes every verb keeps: 0 done, 1 the file could not be read, 2 bad use or no such file.
enum ExitCode { ExitOk = 0, ExitReadFailed = 1, ExitUsage = 2 };

// The options a verb was given so far: an option given twice is a usage error rather than the last
// one silently winning.
class GivenOptions {
  public:
    // False when `option` was given before.
    bool First(const std::string& option) { return seen_.insert(option).second; }

  private:
    std::set<std::string, std::less<>> seen_;
};

// A verb of the command line and the function that runs it with the arguments after it.
struct Verb {
    const char* name;
    int (*run)(const Args& args);
};

// Prints the help or runs the verb argv[1] names from the table; exit code.
int RunCli(int argc, char** argv, std::span<const Verb> verbs);

// How paint comes by the grid font's measurer when no --char-width is given. Only a program that
// links Qt can measure the font; the Qt-free one hands the whole command to one that can, and a
// build without Qt refuses with ExitUsage.
struct GridFont {
    std::unique_ptr<TextMeasurer> (*make)() = nullptr;
    int (*handOver)(const Args& paintArgs) = nullptr;
};

// How plot comes by a picture: only a program that links Qt can draw one; the Qt-free one hands
// the whole command to one that can, and a build without Qt refuses with ExitUsage. `write`
// throws WriteError (FileReplacement.h) with the German message when the picture cannot be written.
struct PlotPictureWriter {
    void (*write)(const Plot& plot, const std::string& path) = nullptr;
    int (*handOver)(const Args& plotArgs) = nullptr;
};

int RunDump(const Args& args);
int RunStats(const Args& args);
// Exits as diff(1) does: 0 the same, 1 different, 2 trouble.
int RunDiff(const Args& args);
int RunPaint(const Args& args, const GridFont& gridFont);
int RunVersion(const Args& args);
int RunPlot(const Args& args, const PlotPictureWriter& writer);

// How view comes by a picture, as plot does: `write` draws the operations into a picture of
// width x height pixels and throws WriteError when it cannot be written.
struct PartPictureWriter {
    void (*write)(const std::vector<PlotOp>& ops, int width, int height, const std::string& path) = nullptr;
    int (*handOver)(const Args& viewArgs) = nullptr;
};
int RunView(const Args& args, const PartPictureWriter& writer);

} // namespace kiv::cli
