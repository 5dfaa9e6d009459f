#pragma once

#include <string>
#include <vector>

namespace kiv::cli {

using Args = std::vector<std::string>;

// Exit codes every verb keeps: 0 done, 1 the file could not be read, 2 bad use or no such file.
enum ExitCode { ExitOk = 0, ExitReadFailed = 1, ExitUsage = 2 };

int RunDump(const Args& args);
int RunStats(const Args& args);
int RunPaint(const Args& args);
int RunRender(const Args& args);
int RunVersion(const Args& args);

} // namespace kiv::cli
