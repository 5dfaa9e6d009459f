// plot: the points of chosen columns over a report's shown rows, as a picture or as positions.
#include "CliLoad.h"
#include "MeasurementTable.h"
#include "PictureArgs.h"
#include "PlotPicture.h"
#include "Verbs.h"

#include <algorithm>
#include <charconv>
#include <cstdio>
#include <iostream>
#include <optional>

namespace kiv::cli {
namespace {

constexpr const char* PlotUsage =
    "usage: kivviewer-cli plot FILE --x COL --y COL[,COL...] [--filter TEXT] [--size WxH]\n"
    "                    (--out PICTURE | --points)\n";

int UsageError(const std::string& why) {
    std::cerr << "kivviewer-cli plot: " << why << '\n' << PlotUsage;
    return ExitUsage;
}

int Refuse(const std::string& message) {
    std::cerr << message << '\n';
    return ExitUsage;
}

} // namespace

int RunPlot(const Args& args, const PlotPictureWriter& writer) {
    std::optional<std::string> path, out, filter;
    std::string xTitle = "ROWNO", yTitles = "Z", size = "1200x800";
    bool points = false;
    for (size_t i = 0; i < args.size(); ++i) {
        const std::string& arg = args[i];
        if (arg == "--points") {
            points = true;
            continue;
        }
        if (arg == "--x" || arg == "--y" || arg == "--filter" || arg == "--size" || arg == "--out") {
            if (i + 1 >= args.size()) return UsageError(arg + " needs a value");
            const std::string& value = args[++i];
            if (arg == "--x")
                xTitle = value;
            else if (arg == "--y")
                yTitles = value;
            else if (arg == "--filter")
                filter = value;
            else if (arg == "--size")
                size = value;
            else
                out = value;
        } else if (!path && (arg.empty() || arg[0] != '-' || arg == "-")) {
            path = arg;
        } else {
            return UsageError("unknown argument '" + arg + "'");
        }
    }
    if (!path) return UsageError("no FILE");
    if (points == bool(out)) return UsageError("give either --out PICTURE or --points");

    const std::optional<int> xField = PlotColumnByTitle(xTitle);
    if (!xField) return Refuse("Spalte " + xTitle + " nicht gefunden.");
    std::vector<int> yFields;
    for (size_t start = 0;;) {
        const size_t comma = yTitles.find(',', start);
        const std::string title = yTitles.substr(start, comma == std::string::npos ? comma : comma - start);
        const std::optional<int> field = PlotColumnByTitle(title);
        if (!field) return Refuse("Spalte " + title + " nicht gefunden.");
        yFields.push_back(*field);
        if (comma == std::string::npos) break;
        start = comma + 1;
    }
    const std::optional<PictureSize> picture = ParsePictureSize(size);
    if (!picture) return Refuse("Ungültige Bildgröße " + size + " (BREITExHÖHE, je 1 bis 16384).");
    if (out && !IsPictureName(*out))
        return Refuse("Bild " + *out + " kann nicht geschrieben werden: nur .png, .svg oder .pdf.");
    if (out && !writer.write) {
        if (writer.handOver) return writer.handOver(args);
        std::cerr << "kivviewer-cli plot: this build draws no pictures (built without Qt); --points works\n";
        return ExitUsage;
    }

    MeasurementTable table;
    if (filter) table.SetFilter(*filter);
    if (auto failed = LoadTable(table, *path)) return *failed;
    PlotPoints plotted(*xField, yFields);
    plotted.AddAllShownRows(table);
    Plot plot(std::move(plotted));
    plot.Resize(picture->width, picture->height);
    plot.FitAll();

    if (out) {
        if (!writer.write(plot, *out)) return Refuse("Bild " + *out + " kann nicht geschrieben werden.");
        return ExitOk;
    }
    const PlotPoints& all = plot.Points();
    const PlotAxes& axes = plot.Axes();
    std::string text;
    for (size_t i = 0; i < all.Size(); ++i) {
        text += std::to_string(all.TableRow(i) + 1);
        text += '\t';
        text += PlotColumnTitle(all.YFields()[size_t(all.Series(i))]);
        text += '\t';
        AppendFixed(text, axes.PixelX(all.X(i)));
        text += '\t';
        AppendFixed(text, axes.PixelY(all.Y(i)));
        text += '\n';
        if (text.size() > (1 << 16)) {
            std::fwrite(text.data(), 1, text.size(), stdout);
            text.clear();
        }
    }
    std::fwrite(text.data(), 1, text.size(), stdout);
    return std::fflush(stdout) == 0 ? ExitOk : ExitReadFailed;
}

} // namespace kiv::cli
