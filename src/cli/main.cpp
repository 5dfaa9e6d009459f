#include "Verbs.h"

#include <cstring>
#include <iostream>

namespace {

constexpr const char* Usage = R"(usage: kivviewer-cli VERB [ARGS]

Verbs:
  dump [--filter TEXT] FILE
      Loads FILE as the viewer's open command does and prints the rows the table shows, in line
      order, one per line: ROWNO, RECORDTYPE and the 27 text columns TYPE .. k2, separated by TAB.
      --filter TEXT applies TEXT as the filter box does (exact; "P*" means "begins with P").
      Values print as UTF-8; "\" prints as "\\", TAB as "\t", other control characters as "\xHH".
  stats FILE
      Loads FILE and prints "rows<TAB>N", then "KEYWORD<TAB>COUNT" for every element keyword in
      table order, then "-1<TAB>COUNT" for rows of no keyword.
  render FILE --out PNG [--size WxH] [--filter TEXT] [--left-col F] [--top-row R]
      Draws the viewer's main window, styled, with FILE loaded, into the PNG file, without a
      display. --size is the window's client area (default 874x546); --filter applies TEXT as the
      filter box does; --left-col is the grid's first visible scrollable column (0 = ROWNO) and
      --top-row the first visible row (0 = the first shown row).

Exit codes: 0 done; 1 the file could not be read (its message on stderr); 2 bad use or no such file.
)";

} // namespace

int main(int argc, char** argv) {
    using namespace kiv::cli;
    if (argc < 2 || !std::strcmp(argv[1], "--help") || !std::strcmp(argv[1], "-h") ||
        !std::strcmp(argv[1], "help")) {
        std::cout << Usage;
        return argc < 2 ? ExitUsage : ExitOk;
    }
    const std::string verb = argv[1];
    const Args args(argv + 2, argv + argc);
    if (verb == "dump") return RunDump(args);
    if (verb == "stats") return RunStats(args);
    if (verb == "render") return RunRender(args);
    std::cerr << "kivviewer-cli: unknown verb '" << verb << "' (see kivviewer-cli --help)\n";
    return ExitUsage;
}
