// plot: the points of chosen columns over a report's shown rows, as a picture or as positions.
#include "CliLoad.h"
#include "MeasurementTable.h"
#include "PictureArgs.h"
#include "PlotPicture.h"
#include "ShownRows.h"
#include "Verbs.h"

#include <algorithm>
#include <charconv>
#include <cstdio>
#include <iostream>
#include <optional>

namespace kiv::cli {
namespace {

constexpr const char* PlotUsage =
    "usage: kivviewer-cli plot FILE --x COL --y COL[,COL...] [--filter TEXT] [--where CONDITION] [--size WxH]\n"
    "                    (--out PICTURE | --points)\n";


} // namespace

int RunPlot(const Args& args, const PlotPictureWriter& writer) {
    PictureArgs read;
    // Reads FILE, --filter, --size and --out or --points the way every picture verb does, plus
    // this verb's own --x, --y and --where. A failure has already been reported, and its exit code
    // comes back.
    if (auto failed = ReadPictureArgs(args, {"plot", PlotUsage}, {"--x", "--y", "--where"}, read)) return *failed;
    // Without --x the points lie over ROWNO, and without --y they show Z.
    const std::string xTitle = read.Own("--x", "ROWNO"), yTitles = read.Own("--y", "Z");

    if (xTitle.empty()) return RefusePicture("Keine Spalte in --x angegeben.");
    const std::optional<int> xField = PlotColumnByTitle(xTitle);
    if (!xField) return RefusePicture("Spalte " + xTitle + " nicht gefunden.");
    std::vector<int> yFields;
    // Splits --y at commas and counts the pieces from 1 for the message. For "X,Y", start 0 finds
    // the comma at 1 and takes "X"; start 2 finds none, so substr takes the rest, "Y", and the
    // loop ends. "X,,Y" is refused at piece 2.
    for (size_t start = 0, position = 1;; ++position) {
        const size_t comma = yTitles.find(',', start);
        const std::string title = yTitles.substr(start, comma == std::string::npos ? comma : comma - start);
        if (title.empty())
            return RefusePicture("Spalte " + std::to_string(position) + " in --y " + yTitles + " ist leer.");
        const std::optional<int> field = PlotColumnByTitle(title);
        if (!field) return RefusePicture("Spalte " + title + " nicht gefunden.");
        // A column named twice is plotted once: its points twice over would only hide each other.
        if (std::find(yFields.begin(), yFields.end(), *field) == yFields.end()) yFields.push_back(*field);
        if (comma == std::string::npos) break;
        start = comma + 1;
    }
    PictureSize picture;
    if (auto refused = CheckPicture(read, picture)) return *refused;
    ShownRowsRequest shown;
    const auto where = read.own.find("--where");
    if (auto refused = shown.Read(where == read.own.end() ? std::nullopt : std::optional(where->second),
                                  std::nullopt))
        return *refused;
    const std::optional<std::string>& out = read.out;
    // This is decided before the file is loaded. A build that cannot draw hands the unchanged
    // arguments on or refuses, without reading the report.
    if (out && !writer.write) {
        if (writer.handOver) return writer.handOver(args);
        std::cerr << "kivviewer-cli plot: this build draws no pictures (built without Qt); --points works\n";
        return ExitUsage;
    }

    MeasurementTable table;
    if (read.filter) table.SetFilter(*read.filter);
    if (auto failed = LoadTable(table, read.path)) return *failed;
    // The condition narrows the shown rows before the points are gathered, so --where leaves out
    // whole rows.
    shown.Apply(table);
    PlotPoints plotted(*xField, yFields);
    plotted.AddAllShownRows(table);
    Plot plot(std::move(plotted));
    // The plot is sized and fitted before any position is read, so --points gives the pixels the
    // picture would draw at.
    plot.Resize(picture.width, picture.height);
    plot.FitAll();

    if (out) return WritePicture([&] { writer.write(plot, *out); });
    const PlotPoints& all = plot.Points();
    const PlotAxes& axes = plot.Axes();
    std::string text;
    for (size_t i = 0; i < all.Size(); ++i) {
        // Table rows count from 0 (Order in ShownRows takes RowNo - 1), so adding one prints the
        // row number.
        text += std::to_string(all.TableRow(i) + 1);
        text += '\t';
        text += PlotColumnTitle(all.YFields()[size_t(all.Series(i))]);
        text += '\t';
        AppendFixed(text, axes.PixelX(all.X(i)));
        text += '\t';
        AppendFixed(text, axes.PixelY(all.Y(i)));
        text += '\n';
        // Writes in pieces of a little over 64 KiB, so a large report never builds one huge
        // string.
        if (text.size() > (1 << 16)) {
            std::fwrite(text.data(), 1, text.size(), stdout);
            text.clear();
        }
    }
    std::fwrite(text.data(), 1, text.size(), stdout);
    // A failed flush, such as a closed pipe, is reported as ExitReadFailed.
    return std::fflush(stdout) == 0 ? ExitOk : ExitReadFailed;
}

} // namespace kiv::cli
