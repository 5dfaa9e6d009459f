/*
 * Argument reading and checks shared by the picture verbs. Ints, "WxH" sizes and file suffixes are
 * parsed strictly. ReadPictureArgs fills a PictureArgs from the command line, and CheckPicture
 * checks the size and the target before any load. WritePicture and RefusePicture turn outcomes
 * into stderr messages and exit codes.
 */
#include "PictureArgs.h"

#include "FileReplacement.h"
#include "PictureLimits.h"

#include <algorithm>
#include <charconv>
#include <cctype>
#include <iostream>

namespace kiv::cli {
namespace {

// One side of a size must be an int from 1 to MaxPictureSide, so "0" and "-5" fail.
std::optional<int> Dimension(std::string_view text) {
    const std::optional<int> value = ParseInt(text);
    if (!value || *value < 1 || *value > MaxPictureSide) return std::nullopt;
    return value;
}

// Takes everything from the last dot on, lowercased: "a.b.PNG" gives ".png" and "noext" gives "".
// A dot in a directory name counts too, so "dir.v/file" gives ".v/file".
std::string LowerSuffix(const std::string& path) {
    const size_t dot = path.rfind('.');
    if (dot == std::string::npos) return std::string();
    std::string suffix = path.substr(dot);
    std::transform(suffix.begin(), suffix.end(), suffix.begin(), [](unsigned char c) { return char(std::tolower(c)); });
    return suffix;
}

// Used only when KIV_WITHOUT_SVG is defined. [[maybe_unused]] keeps the other build free of
// warnings.
[[maybe_unused]] bool IsSvgName(const std::string& path) {
    return LowerSuffix(path) == ".svg";
}

} // namespace

// from_chars accepts a leading '-' but no '+' or spaces, and an out-of-range value fails. The end
// check refuses trailing text such as "12px".
std::optional<int> ParseInt(std::string_view text) {
    int value = 0;
    const auto [end, ec] = std::from_chars(text.data(), text.data() + text.size(), value);
    if (ec != std::errc() || end != text.data() + text.size()) return std::nullopt;
    return value;
}

std::optional<int> ParseNonNegative(std::string_view text) {
    const std::optional<int> value = ParseInt(text);
    if (!value || *value < 0) return std::nullopt;
    return value;
}

std::optional<PictureSize> ParsePictureSize(std::string_view text) {
    // Splits at the first lowercase 'x': "1200x800" gives 1200 by 800. "x800" fails on its empty
    // side, and "1x2x3" fails on "2x3".
    const size_t x = text.find('x');
    if (x == std::string_view::npos) return std::nullopt;
    const std::optional<int> width = Dimension(text.substr(0, x)), height = Dimension(text.substr(x + 1));
    if (!width || !height) return std::nullopt;
    return PictureSize{*width, *height};
}

bool IsPictureName(const std::string& path) {
    const std::string suffix = LowerSuffix(path);
    return suffix == ".png" || suffix == ".svg" || suffix == ".pdf";
}

// to_chars ignores the locale. Fixed with one decimal, 1234.5678 gives "1234.6". The buffer is
// large enough for any double written in fixed form.
void AppendFixed(std::string& out, double value) {
    char text[400];
    const auto done = std::to_chars(text, text + sizeof text, value, std::chars_format::fixed, 1);
    out.append(text, done.ptr);
}

// std::less<> lets find take the string_view directly.
std::string PictureArgs::Own(std::string_view option, std::string_view byDefault) const {
    const auto given = own.find(option);
    return std::string(given == own.end() ? byDefault : std::string_view(given->second));
}

std::optional<int> ReadPictureArgs(const Args& args, const PictureVerb& verb,
                                   std::initializer_list<std::string_view> ownOptions, PictureArgs& read) {
    // Every usage error names the verb, repeats its usage and returns ExitUsage.
    const auto usageError = [&](const std::string& why) {
        std::cerr << "kivviewer-cli " << verb.name << ": " << why << '\n' << verb.usage;
        return ExitUsage;
    };
    bool havePath = false;
    GivenOptions given;
    for (size_t i = 0; i < args.size(); ++i) {
        const std::string& arg = args[i];
        // The verb's own options are tested before --filter, --size and --out, so an own option
        // with one of those names is stored in own.
        const bool own = std::find(ownOptions.begin(), ownOptions.end(), arg) != ownOptions.end();
        if (arg.starts_with("--") && !given.First(arg)) return usageError(arg + " given twice");
        if (arg == "--points") {
            read.points = true;
        } else if (own || arg == "--filter" || arg == "--size" || arg == "--out") {
            if (i + 1 >= args.size()) return usageError(arg + " needs a value");
            const std::string& value = args[++i];
            if (own)
                read.own[arg] = value;
            else if (arg == "--filter")
                read.filter = value;
            else if (arg == "--size")
                read.size = value;
            else
                read.out = value;
        } else if (!havePath && (arg.empty() || arg[0] != '-' || arg == "-")) {
            read.path = arg;
            havePath = true;
        } else {
            return usageError("unknown argument '" + arg + "'");
        }
    }
    if (!havePath) return usageError("no FILE");
    // Exactly one of --out and --points must be given; both or neither is refused.
    if (read.points == bool(read.out)) return usageError("give either --out PICTURE or --points");
    return std::nullopt;
}

// The checks run in order: size text, pixel limit, name suffix, then what stands at the target.
// size is set only when all of them pass, and it comes from "1200x800" when --size was not given.
std::optional<int> CheckPicture(const PictureArgs& read, PictureSize& size) {
    const std::optional<PictureSize> parsed = ParsePictureSize(read.size);
    if (!parsed) return RefusePicture("Ungültige Bildgröße " + read.size + " (BREITExHÖHE, je 1 bis 16384).");
    if (!PictureFits(parsed->width, parsed->height)) return RefusePicture(PictureTooLarge(parsed->width, parsed->height));
    if (read.out && !IsPictureName(*read.out))
        return RefusePicture("Bild " + *read.out + " kann nicht geschrieben werden: nur .png, .svg oder .pdf.");
#ifdef KIV_WITHOUT_SVG
    if (read.out && IsSvgName(*read.out))
        return RefusePicture(
            "Bild " + *read.out +
            " kann nicht geschrieben werden: dieser Build schreibt kein SVG, nur .png oder .pdf.");
#endif
    // Before the report is read: a target that will be refused costs no load.
    if (read.out) try {
            CheckReplaceable(*read.out);
        } catch (const WriteRefused& e) {
            // The refusal gives the picture's name followed by the reason from FileReplacement.
            return RefusePicture("Bild " + *read.out + " kann nicht geschrieben werden. " + e.Reason());
        }
    size = *parsed;
    return std::nullopt;
}

// Only WriteError is caught here, and it is reported like any refusal, with ExitUsage.
int WritePicture(const std::function<void()>& write) {
    try {
        write();
    } catch (const WriteError& e) {
        return RefusePicture(e.what());
    }
    return ExitOk;
}

int RefusePicture(const std::string& message) {
    std::cerr << message << '\n';
    return ExitUsage;
}

} // namespace kiv::cli
