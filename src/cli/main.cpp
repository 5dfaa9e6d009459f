// kivviewer-cli: the verbs that need no Qt run here, so starting it loads no Qt library. The verbs
// that need Qt (render, and paint measured with the grid font) go to kivviewer-cli-qt beside it,
// in builds that have it.
#include "ExportVerb.h"
#include "SelfPath.h"
#include "Verbs.h"

#include <iostream>

namespace {

using namespace kiv::cli;

#ifdef KIV_QT_VERBS_PROGRAM
int Render(const Args& args) {
    return HandOverToSibling(KIV_QT_VERBS_PROGRAM, "render", args);
}
int Paint(const Args& args) {
    return RunPaint(args, {nullptr, [](const Args& paintArgs) {
                               return HandOverToSibling(KIV_QT_VERBS_PROGRAM, "paint", paintArgs);
                           }});
}
int Export(const Args& args) {
    return RunExport(args, {nullptr, [](const Args& exportArgs) {
                                return HandOverToSibling(KIV_QT_VERBS_PROGRAM, "export", exportArgs);
                            }});
}

int Plot(const Args& args) {
    return RunPlot(args, {nullptr, [](const Args& plotArgs) {
                              return HandOverToSibling(KIV_QT_VERBS_PROGRAM, "plot", plotArgs);
                          }});
}
int View(const Args& args) {
    return RunView(args, {nullptr, [](const Args& viewArgs) {
                              return HandOverToSibling(KIV_QT_VERBS_PROGRAM, "view", viewArgs);
                          }});
}
#else
int Render(const Args&) {
    std::cerr << "kivviewer-cli render: this build has no window to draw (built without Qt)\n";
    return ExitUsage;
}
int Paint(const Args& args) {
    return RunPaint(args, {});
}
int Export(const Args& args) {
    return RunExport(args, {});
}

int Plot(const Args& args) {
    return RunPlot(args, {});
}
int View(const Args& args) {
    return RunView(args, {});
}
#endif

constexpr Verb Verbs[] = {
    {"dump", RunDump}, {"stats", RunStats}, {"paint", Paint}, {"render", Render}, {"version", RunVersion},
    {"export", Export},
    {"plot", Plot},
    {"view", View},
    {"diff", RunDiff},
};

} // namespace

int main(int argc, char** argv) {
    return RunCli(argc, argv, Verbs);
}
