// kivviewer-cli-qt: the verbs of kivviewer-cli that need Qt. kivviewer-cli hands them here with
// their arguments unchanged; the others run as in kivviewer-cli.
#include "QtVerbs.h"
#include "Verbs.h"

namespace {

using namespace kiv::cli;

int Paint(const Args& args) {
    return RunPaint(args, {MakeGridFontMeasurer, nullptr});
}

int Export(const Args& args) {
    return RunExport(args, {WritePdfExport, nullptr});
}

int Plot(const Args& args) {
    return RunPlot(args, {WritePlotPicture, nullptr});
}

int View(const Args& args) {
    return RunView(args, {WritePartPicture, nullptr});
}

constexpr Verb Verbs[] = {
    {"dump", RunDump}, {"stats", RunStats}, {"paint", Paint}, {"render", RunRender}, {"version", RunVersion},
    {"export", Export},
    {"plot", Plot},
    {"view", View},
};

} // namespace

int main(int argc, char** argv) {
    return RunCli(argc, argv, Verbs);
}
