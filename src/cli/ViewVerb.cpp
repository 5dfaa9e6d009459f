// view: the features of a report's shown rows in space, as the part view shows them fitted, as a
// picture or as positions.
#include "CliLoad.h"
#include "MeasurementTable.h"
#include "PartFrame.h"
#include "PictureArgs.h"
#include "ShownRows.h"
#include "Verbs.h"

#include <cstdio>
#include <iostream>
#include <optional>

namespace kiv::cli {
namespace {

constexpr const char* ViewUsage =
    "usage: kivviewer-cli view FILE [--projection top|front|side|iso] [--filter TEXT] [--where CONDITION] [--size WxH]\n"
    "                    (--out PICTURE | --points)\n";

} // namespace

int RunView(const Args& args, const PartPictureWriter& writer) {
    PictureArgs read;
    // Reads the shared picture options plus this verb's --projection and --where; a failure has
    // already been reported.
    if (auto failed = ReadPictureArgs(args, {"view", ViewUsage}, {"--projection", "--where"}, read)) return *failed;
    // Without --projection the part is shown iso.
    const std::string projection = read.Own("--projection", "iso");
    const std::optional<PartViewKind> kind = PartViewByName(projection);
    if (!kind) return RefusePicture("Ansicht " + projection + " unbekannt (top, front, side oder iso).");
    PictureSize picture;
    if (auto refused = CheckPicture(read, picture)) return *refused;
    ShownRowsRequest shown;
    const auto where = read.own.find("--where");
    if (auto refused = shown.Read(where == read.own.end() ? std::nullopt : std::optional(where->second),
                                  std::nullopt))
        return *refused;
    const std::optional<std::string>& out = read.out;
    // This is decided before loading. A build that cannot draw hands the unchanged arguments on or
    // refuses, so no file is read for nothing.
    if (out && !writer.write) {
        if (writer.handOver) return writer.handOver(args);
        std::cerr << "kivviewer-cli view: this build draws no pictures (built without Qt); --points works\n";
        return ExitUsage;
    }

    MeasurementTable table;
    if (read.filter) table.SetFilter(*read.filter);
    if (auto failed = LoadTable(table, read.path)) return *failed;
    shown.Apply(table);
    PartPoints features;
    // Gathers the features of the rows still shown after --filter and --where.
    features.AddAllShownRows(table);
    // The camera is set to the view, given the drawing area for the picture size, and fitted to
    // all features with the frame's margin before the frame is built. This makes the positions
    // match what the picture shows.
    PartCamera camera;
    camera.SetView(*kind);
    camera.SetArea(PartFrame::AreaFor(picture.width, picture.height));
    camera.Fit(features, features.Size(), PartFrame::FitMargin);
    PartFrame frame;
    frame.Build(features, features.Size(), features.Skipped(), camera, picture.width, picture.height);

    // The picture is drawn from the same frame the --points positions come from.
    if (out)
        return WritePicture([&] { writer.write(frame.Draw(features), picture.width, picture.height, *out); });
    std::string text;
    for (size_t i = 0; i < features.Size(); ++i) {
        // Features outside the fitted view are not printed.
        if (!frame.InView(i)) continue;
        // Features are indexed in their own list, and TableRow maps each one back to its table row
        // for the row number and type text.
        const RowView row = table.Row(features.TableRow(i));
        text += std::to_string(row.RowNo());
        text += '\t';
        text += row.Text(MeasurementTable::TypeField);
        text += '\t';
        AppendFixed(text, frame.ScreenX(i));
        text += '\t';
        AppendFixed(text, frame.ScreenY(i));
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
