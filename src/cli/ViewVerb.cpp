// view: the features of a report's shown rows in space, as the part view shows them fitted, as a
// picture or as positions.
#include "CliLoad.h"
#include "MeasurementTable.h"
#include "PartFrame.h"
#include "PictureArgs.h"
#include "Verbs.h"

#include <cstdio>
#include <iostream>
#include <optional>

namespace kiv::cli {
namespace {

constexpr const char* ViewUsage =
    "usage: kivviewer-cli view FILE [--projection top|front|side|iso] [--filter TEXT] [--size WxH]\n"
    "                    (--out PICTURE | --points)\n";

int UsageError(const std::string& why) {
    std::cerr << "kivviewer-cli view: " << why << '\n' << ViewUsage;
    return ExitUsage;
}

int Refuse(const std::string& message) {
    std::cerr << message << '\n';
    return ExitUsage;
}

} // namespace

int RunView(const Args& args, const PartPictureWriter& writer) {
    std::optional<std::string> path, out, filter;
    std::string projection = "iso", size = "1200x800";
    bool points = false;
    for (size_t i = 0; i < args.size(); ++i) {
        const std::string& arg = args[i];
        if (arg == "--points") {
            points = true;
        } else if (arg == "--projection" || arg == "--filter" || arg == "--size" || arg == "--out") {
            if (i + 1 >= args.size()) return UsageError(arg + " needs a value");
            const std::string& value = args[++i];
            if (arg == "--projection")
                projection = value;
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
    const std::optional<PartViewKind> kind = PartViewByName(projection);
    if (!kind) return Refuse("Ansicht " + projection + " unbekannt (top, front, side oder iso).");
    const std::optional<PictureSize> picture = ParsePictureSize(size);
    if (!picture) return Refuse("Ungültige Bildgröße " + size + " (BREITExHÖHE, je 1 bis 16384).");
    if (out && !IsPictureName(*out))
        return Refuse("Bild " + *out + " kann nicht geschrieben werden: nur .png, .svg oder .pdf.");
    if (out && !writer.write) {
        if (writer.handOver) return writer.handOver(args);
        std::cerr << "kivviewer-cli view: this build draws no pictures (built without Qt); --points works\n";
        return ExitUsage;
    }

    MeasurementTable table;
    if (filter) table.SetFilter(*filter);
    if (auto failed = LoadTable(table, *path)) return *failed;
    PartPoints features;
    features.AddAllShownRows(table);
    PartCamera camera;
    camera.SetView(*kind);
    camera.SetArea(PartFrame::AreaFor(picture->width, picture->height));
    camera.Fit(features, features.Size(), PartFrame::FitMargin);
    PartFrame frame;
    frame.Build(features, features.Size(), features.Skipped(), camera, picture->width, picture->height);

    if (out) {
        if (!writer.write(frame.Draw(features), picture->width, picture->height, *out))
            return Refuse("Bild " + *out + " kann nicht geschrieben werden.");
        return ExitOk;
    }
    std::string text;
    for (size_t i = 0; i < features.Size(); ++i) {
        if (!frame.InView(i)) continue;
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
