// The verb table's dispatch and the help every build prints.
#include "Verbs.h"

#include "LiveTemporaries.h"

#include <cstring>
#include <iostream>
#include <string_view>

#ifdef _WIN32
#include "Utf8Path.h"

#include <fcntl.h>
#include <io.h>
#include <windows.h>
// shellapi.h needs windows.h before it.
#include <shellapi.h>
#endif

namespace kiv::cli {
namespace {

// Printed verbatim to stdout. As a raw string literal it keeps its line breaks and backslashes as
// written, so "\\", "\t" and "\xHH" in it print literally. It starts directly with "usage:" and
// ends with a newline. Nothing here checks it against the verbs' own parsing, so it must be kept
// in step with them by hand.
constexpr const char* Usage = R"(usage: kivviewer-cli VERB [ARGS]

Verbs:
  dump [--filter TEXT] [--where CONDITION] [--sort COLUMN[:desc]] FILE
      Loads FILE as the viewer's open command does and prints the rows the table shows, in line
      order, one per line: ROWNO, RECORDTYPE and the 27 text columns TYPE .. k2, separated by TAB.
      --filter TEXT applies TEXT as the filter box does (exact; "P*" means "begins with P").
      --where CONDITION shows only the rows it holds for (see Conditions), with --filter both.
      --sort COLUMN[:desc] prints them ordered by the column (see Sorting).
      Values print as UTF-8; "\" prints as "\\", TAB as "\t", other control characters as "\xHH".
  stats [--where CONDITION] FILE
      Loads FILE and prints "rows<TAB>N", then "KEYWORD<TAB>COUNT" for every element keyword in
      table order, then "-1<TAB>COUNT" for rows of no keyword. With --where, of the rows the
      condition holds for.
  paint FILE --row N --col C --rect L,T,R,B [--left-col F] [--client-width W]
        [--widths W0,W1,...,W27] [--char-width K] [--indicator] [--filter TEXT] [--frozen N]
      Loads FILE (filtered by TEXT as the filter box does), makes the row whose ROWNO is N the
      current row and prints what the grid paints for data column C (0 ROWNO .. 27 k2) in the
      cell rectangle L,T,R,B (right and bottom exclusive), in order, one operation per line:
        fill L T R B #rrggbb      a filled rectangle
        text X Y #rrggbb VALUE    VALUE written with its top-left corner at X,Y (escaped as dump)
        default                   the cell is left to the grid's own drawing
      Colours are those of the built-in style YornSlateGray. --left-col is the grid's first
      visible scrollable column, counting the indicator column (default 0, or 1 with --indicator);
      --client-width the grid's client width (default 834); --widths the 28 column widths
      (default 60,150,175, then 80); --char-width K measures every character as K pixels
      (otherwise the grid font, Tahoma at 13 pixels, which a build without Qt cannot measure);
      --indicator shows an indicator column; --frozen keeps the first N columns at the left, as
      render's --frozen does.
      A ROWNO the (filtered) table does not show, or an empty table, exits with 2.
  render FILE --out PNG [--size WxH] [--filter TEXT] [--left-col F] [--top-row R] [--frozen N]
      Draws the viewer's main window, styled, with FILE loaded, into the PNG file, without a
      display. --size is the window's client area (default 874x546); --filter applies TEXT as the
      filter box does; --left-col is the grid's first visible scrollable column (0 = ROWNO) and
      --top-row the first visible row (0 = the first shown row); --frozen keeps the first N
      columns at the left, as the title menu's "Freeze columns up to here" does. The PNG is
      written as described under "Writing files" below.
  plot FILE --x COL --y COL[,COL...] [--filter TEXT] [--size WxH] (--out PICTURE | --points)
       [--where CONDITION]
      Loads FILE (filtered by TEXT as the filter box does, and by CONDITION) and plots the Y columns against the X
      column over every shown row, as the viewer's plot pane does. COL is a column title as the
      grid shows it (ROWNO, X, Z, RAD, ...; default X ROWNO, Y Z); a value is plotted when the grid
      shows it as a number, never from the first nine lines or text rows. --size is the picture's
      size in pixels (default 1200x800), each side 1 to 16384 and at most 67108864 pixels in all
      (8192x8192); both axes are linear and fitted to the points. A column named twice in --y is
      plotted once.
      --out writes the picture to PICTURE, a .png, .svg or .pdf file (not in a build without Qt),
      as described under "Writing files" below.
      --points writes no picture and prints one line per plotted point, in row order:
        ROWNO<TAB>COL<TAB>PX<TAB>PY
      with COL the Y column and PX, PY the point's centre in the picture in pixels (y down, one
      decimal). An unknown column, a bad size or a picture that cannot be written exits with 2.
  view FILE [--projection top|front|side|iso] [--filter TEXT] [--size WxH] (--out PICTURE | --points)
       [--where CONDITION]
      Loads FILE (filtered by TEXT as the filter box does, and by CONDITION) and draws the features of the shown rows
      in space, as the viewer's part view does: every feature row (not the first nine lines or
      text rows) whose X, Y and Z the grid shows as numbers, projected orthographically with one
      scale on both axes and fitted to the picture. --projection is the side it is seen from:
      top (X right, Y up), front (X right, Z up), side (Y right, Z up) or iso (the default, seen
      along (-1, 1, -1)). --size is the picture's size in pixels (default 1200x800), within the
      same limits as plot's.
      --out writes the picture to PICTURE, a .png, .svg or .pdf file (not in a build without Qt),
      as described under "Writing files" below.
      --points writes no picture and prints one line per drawn feature, in row order:
        ROWNO<TAB>TYPE<TAB>PX<TAB>PY
      with PX, PY the feature's centre in the picture in pixels (y down, one decimal). An unknown
      projection, a bad size or a picture that cannot be written exits with 2.
  version [--build] [FILE]
      Prints the file version of FILE (default: the viewer kivviewer next to this program) as the
      about box shows it, "MAJOR.MINOR.RELEASE", or with --build "MAJOR.MINOR.RELEASE.BUILD".
      A file without a version record, a missing or an unreadable one prints the system error on
      stderr and exits with 1.
  export FILE --format csv|tsv|pdf [--filter TEXT] [--where CONDITION] [--sort COLUMN[:desc]]
         [--columns COL,COL...] [--no-titles] [--no-bom] [--as-on-screen] --out PATH
      Loads FILE (filtered by TEXT as the filter box does, and by CONDITION) and writes the rows
      the table shows to PATH (ordered by --sort as dump orders them), ROWNO first, then the other columns in grid order (--columns names the columns to
      keep besides ROWNO, e.g. TYPE,FeatName; default all). csv: comma-separated, fields with a
      comma, a quote, a CR or an LF in double quotes with quotes doubled, CR LF line ends, UTF-8
      with a byte order mark for spreadsheet programs, and for them a text beginning with =, +, -,
      @, a tab or a CR that is no number gets a leading apostrophe, so it is not run as a formula
      (--no-bom leaves out both: every value as it is). tsv: tab-separated
      as the viewer's copy writes it, LF line ends, UTF-8. pdf: pages of the grid as the viewer
      prints them, landscape A4 (Letter where the locale uses it), white paper with the cell
      colours lightened (--as-on-screen: the window's dark colours). --no-titles leaves out the column
      titles. PATH is written as described under "Writing files" below and may not be FILE.
      Exits with 2 when PATH is refused, with 1 when it cannot be written (the German message on
      stderr).
  diff FILE_A FILE_B [--tolerance T] [--filter TEXT] [--columns COL,COL...]
      Loads both reports and prints what changed from A to B, TAB between fields, values escaped
      as dump escapes them:
        -<TAB>ROWNO_A<TAB><TAB>TYPE<TAB>FEATNAME          a row only in A (first, in A's line order)
        +<TAB><TAB>ROWNO_B<TAB>TYPE<TAB>FEATNAME          a row only in B
        ~<TAB>ROWNO_A<TAB>ROWNO_B<TAB>COLUMN<TAB>VALUE_A<TAB>VALUE_B   a changed cell
      the + and ~ lines in B's line order, a row's changed cells in column order. The first nine
      lines pair by line number; from line 10 on a row is known by its TYPE and FEATNAME (exact)
      and how many rows from line 10 before it have both, so reordered features still pair and
      the second "PT P1" of A is the second "PT P1" of B. Two cells are equal when their texts
      are, or when both are numbers as the grid shows them and differ by at most T (default 0,
      so 1.50 equals 1.5); a number and a text differ. --filter TEXT applies to both reports as
      the filter box does; --columns names the compared columns (default TYPE .. k2; ROWNO is
      never compared). Exits as diff(1): 0 nothing differs, 1 something does, 2 trouble (a file
      that cannot be read, a bad option).
      Examples:
        kivviewer-cli diff first-article.csv part-0815.csv --tolerance 0.001
        kivviewer-cli diff monday.csv tuesday.csv --filter CIR --columns X,Y,Z,RAD

Writing files (export --out, plot and view --out, render --out):
  The file is written beside its target under a hidden temporary name (.NAME.kivtmp-PID-TAG),
  flushed to the disk and renamed into place, and the folder is flushed: a failure, a full disk
  or a signal (SIGINT, SIGTERM, SIGHUP; the temporary file is removed) leaves an existing file as
  it was. A symbolic link is followed and the file it points to is replaced; the link stays.
  Refused at once, with nothing written: a folder, a named pipe, a device, a socket, a link that
  points to nothing, a read-only file, and a file with more than one name (hard links, which
  replacing would split). A replaced file keeps its permission bits (not setuid, setgid or
  sticky), and its owner and group where the user may set them. Temporary files that a killed run
  left in the same folder are removed by the next write there once their process is gone (and
  they have not changed for a minute), or once they have not changed for a day.

An option given twice is refused (exit 2).

Conditions (--where):
  A condition tests each row's values, such as  abs(Z) > 0.01 and TYPE = "TG"  or
  FEATNAME = "B*" or VAR1 >= 52.01. Columns are the grid's titles (ROWNO, TYPE, FEATNAME, X ..
  k2), in any case. A column's value is a number when the grid shows it as one, else its text
  (an empty cell is the text ""). Literals: numbers (12, -0.5, 1e-3) and texts in double quotes
  ("" inside for a quote); a text of two or more characters ending in * means "begins with".
  and, or, not (any case; not binds tighter than and, and tighter than or), parentheses,
  abs(...), + - * / and unary minus. Two numbers compare by value (VAR1 = 52 holds for 52.000);
  otherwise = and != compare texts exactly, case included, and < <= > >= are false. Arithmetic
  on a text or a division by zero gives no value, and any comparison with no value is false.
  Comparisons do not chain (X < Y < Z is refused). The first nine lines and text rows are rows
  like any other. A condition that cannot be read exits with 2 and its message on stderr, e.g.
  "Unbekannte Spalte 'XYZ' an Stelle 12" (the position counts characters from 1).
  Examples:
    kivviewer-cli dump --where 'abs(Z) > 0.01' report.csv
    kivviewer-cli dump --where 'TYPE = "CIR" or TYPE = "CYL"' --sort RAD:desc report.csv
    kivviewer-cli stats --where 'FEATNAME = "B*"' report.csv
    kivviewer-cli export report.csv --format csv --where 'abs(X) > 0.04 and TYPE = "TG"' --out out.csv

Sorting (--sort COLUMN or COLUMN:desc, COLUMN:asc):
  Numbers by value come before texts in both directions; texts go by their bytes in the code page
  (Windows-1252); desc reverses both; equal values keep line order. The first nine lines stay on
  top in line order, and the lines of a text block stay under their TXT line. An unknown column
  or direction exits with 2.

Exit codes: 0 done; 1 the file could not be read (its message on stderr); 2 bad use or no such file.
diff exits as diff(1) does (see above).
)";

#ifdef _WIN32
// Windows hands main() its arguments in the ANSI code page; the verbs take UTF-8, so the arguments
// are read again from the wide command line.
Args Utf8Arguments() {
    // CommandLineToArgvW sets count to the number of arguments, the program name included.
    int count = 0;
    // The returned array is a single allocation that the caller must release with LocalFree, which
    // happens after the copy below.
    wchar_t** wide = ::CommandLineToArgvW(::GetCommandLineW(), &count);
    Args args;
    // Each wide argument goes through std::filesystem::path to PathUtf8, so element 0 is the
    // program name, just as argv[0] would be.
    for (int i = 0; i < count; ++i)
        args.push_back(PathUtf8(std::filesystem::path(wide[i])));
    ::LocalFree(wide);
    // The strings are owned by args, so the wide array can already be freed before returning.
    return args;
}
#endif

} // namespace

// Dispatches argv[1] to the verb of the same name and passes it the remaining arguments. It
// returns that verb's exit code, or ExitOk or ExitUsage when help is printed, and ExitUsage for an
// unknown verb.
int RunCli(int argc, char** argv, std::span<const Verb> verbs) {
#ifdef _WIN32
    // Output is the same bytes on every system: no LF turned into CR LF on the way out.
    ::_setmode(::_fileno(stdout), _O_BINARY);
    ::_setmode(::_fileno(stderr), _O_BINARY);
    // wide must live until the end of the function, because the argv built below points into its
    // strings.
    const Args wide = Utf8Arguments();
    // argv is char**, so const_cast is needed to point at the strings' contents; the verbs receive
    // the arguments as a new Args built from them.
    std::vector<char*> utf8;
    for (const std::string& arg : wide)
        utf8.push_back(const_cast<char*>(arg.c_str()));
    // A trailing null, as the C runtime's argv has, so argv[argc] stays null.
    utf8.push_back(nullptr);
    // The count now comes from the wide command line, not from what main() received.
    argc = int(wide.size());
    argv = utf8.data();
#endif
    // This is checked before the signal handlers are installed. Only argv[1] is tested, so
    // "--help" given after a verb is left to that verb.
    if (argc < 2 || !std::strcmp(argv[1], "--help") || !std::strcmp(argv[1], "-h") ||
        !std::strcmp(argv[1], "help")) {
        std::cout << Usage;
        // Asking for help succeeds with ExitOk. A bare call prints the same text but exits with
        // ExitUsage, so running "kivviewer-cli" alone counts as a usage error.
        return argc < 2 ? ExitUsage : ExitOk;
    }
    // A verb stopped by Ctrl+C, a kill or a closed terminal leaves no temporary file behind.
    LiveTemporaries::RemoveOnSignals();
    // Matching is exact and case-sensitive ("Dump" is not "dump"), and the first verb in the span
    // with that name wins. The verb name itself is not part of the arguments the verb receives.
    const std::string_view verb = argv[1];
    for (const Verb& candidate : verbs)
        if (verb == candidate.name) return candidate.run(Args(argv + 2, argv + argc));
    // The message goes to stderr, so a script reading stdout sees nothing, and the exit code
    // matches that of a call with no verb.
    std::cerr << "kivviewer-cli: unknown verb '" << verb << "' (see kivviewer-cli --help)\n";
    return ExitUsage;
}

} // namespace kiv::cli
