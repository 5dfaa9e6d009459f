#pragma once

// What the verbs that draw a picture (plot, view, render, paint) read from their arguments and
// write alike.
#include "Verbs.h"

#include <functional>
#include <initializer_list>
#include <map>
#include <optional>
#include <string>
#include <string_view>

namespace kiv::cli {

// "WxH", each 1 to 16384 pixels; nullopt when it is not that. (The pixels in all are checked
// apart: PictureLimits.h.)
struct PictureSize {
    int width = 0, height = 0;
};
std::optional<PictureSize> ParsePictureSize(std::string_view text);
// The whole text as a decimal int; nullopt when it is not one.
std::optional<int> ParseInt(std::string_view text);
// The same, and at least 0 (counts such as --frozen, --left-col, --top-row).
std::optional<int> ParseNonNegative(std::string_view text);
// A name ending in .png, .svg or .pdf, in any case.
bool IsPictureName(const std::string& path);
// What a picture verb was asked: FILE, --filter, --size, --out or --points, and the verb's own
// options that take a value.
struct PictureArgs {
    std::string path;
    std::optional<std::string> out, filter;
    std::string size = "1200x800";
    bool points = false;
    std::map<std::string, std::string, std::less<>> own;
    // The value of one of the verb's own options, or its default when it was not given.
    std::string Own(std::string_view option, std::string_view byDefault) const;
};
// The verb's name and usage text, for its usage errors.
struct PictureVerb {
    const char* name;
    const char* usage;
};
// Reads the arguments into `read`; a usage error is written to stderr with the verb's usage and
// its exit code returned.
std::optional<int> ReadPictureArgs(const Args& args, const PictureVerb& verb,
                                   std::initializer_list<std::string_view> ownOptions, PictureArgs& read);
// The picture's size (PictureLimits.h) and, with --out, its name and what stands there (as
// FileReplacement would refuse it); a refusal is written to stderr in German and its exit code
// returned.
std::optional<int> CheckPicture(const PictureArgs& read, PictureSize& size);
// A German refusal on stderr; the exit code for it.
int RefusePicture(const std::string& message);
// Runs a picture writer: ExitOk, or the WriteError's German message on stderr and ExitUsage.
int WritePicture(const std::function<void()>& write);

// A position with one decimal, "." as the decimal point on every system.
void AppendFixed(std::string& out, double value);

} // namespace kiv::cli
