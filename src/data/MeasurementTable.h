#pragma once

#include "LoadProgress.h"
#include "MeasurementFile.h"
#include "RowTest.h"

#include <array>
#include <cstdint>
#include <string>
#include <string_view>
#include <vector>

namespace kiv {

enum class FieldType { Integer, String };

struct FieldDef {
    std::string_view name;
    FieldType type;
    int size; // bytes of a text field, 0 for integers
};

class MeasurementTable;

// Lines 1..9 are the file's header, which the grid writes as running text.
inline constexpr int HeaderRowLimit = 10;

// ROWNO is a signed 32-bit integer: no table holds more rows.
inline constexpr uint64_t MaxTableRows = 2147483647;

// How a load shares its work out; the defaults suit the machine.
struct LoadOptions {
    // Threads that split the text: 0 for the machine's cores (at most 8), or the number in the
    // environment variable KIV_LOAD_THREADS when it is set.
    unsigned threads = 0;
    // Text per chunk handed to a thread: 0 for a few MB or an even share, whichever is larger, so
    // small files stay in one chunk on one thread.
    size_t chunkBytes = 0;
    // Rows the load may build (never more than MaxTableRows): a file of more fails with the limit
    // (TooManyRowsError) as soon as the count passes it, before the rows are joined.
    uint64_t maxRows = MaxTableRows;
};

// One row of the table, as the grid and the paint rule read it.
class RowView {
  public:
    RowView(const MeasurementTable& table, size_t row) : table_(&table), row_(row) {}
    int32_t RowNo() const { return static_cast<int32_t>(row_ + 1); }
    int32_t RecordType() const;
    // A line of a text block after the TXT line that opened it (a TXT line inside a block
    // included): it belongs under that line.
    bool InTextBlock() const;
    // The value of a text field (1 TYPE .. 27 k2) as stored: Windows-1252, trimmed, at most
    // 100 bytes. Unassigned and empty read alike. Other field indexes read as empty.
    std::string_view Text(int field) const;
    // Every text field at once, as Text reads them, in one pass over the row: texts[f] for the
    // fields 1 TYPE .. 27 k2 (texts[0] stays empty). For reading whole rows. Returns the last field
    // the row holds a value for, empty or not (0 for none): those after it are unassigned.
    int Texts(std::array<std::string_view, 28>& texts) const { return Texts(texts, 27); }
    // The same for the fields 1 TYPE .. lastField only, leaving the others as they were: a reader of
    // the first few columns spares itself the rest of the row. Returns the last of those fields the
    // row holds a value for.
    int Texts(std::array<std::string_view, 28>& texts, int lastField) const;
    // The stretch of the loaded text the row's stored values are cut from (its whole line, surplus
    // values and line break included). A text absent from it is in none of the row's values, save
    // the two blanks a text-block line's empty TYPE reads as.
    std::string_view Span() const;

  private:
    const MeasurementTable* table_;
    size_t row_;
};

// The in-memory measurement table: one row per line of the loaded file, in line (ROWNO) order.
// The decoded file stays in memory as the one arena the values point into; a row costs two
// offsets, its record type and a few bytes of value positions.
class MeasurementTable {
  public:
    static constexpr int FieldCount = 29;
    static constexpr int RowNoField = 0;
    static constexpr int TypeField = 1;
    static constexpr int FeatNameField = 2;
    static constexpr int LastTextField = 27;
    static constexpr int RecordTypeField = 28;
    static constexpr int TextFieldCount = 27;
    static constexpr size_t TextSize = 100;
    static constexpr std::string_view IndexName = "IDX_ROWNO";
    // The TYPE a text-block line gets when its first value is empty, so it never reads as empty.
    static constexpr std::string_view ContinuationType = "  ";
    static const std::array<FieldDef, FieldCount> FieldDefs;
    // RECORDTYPE is kept for the paint rule but has no grid column.
    static constexpr bool IsFieldVisible(int field) { return field >= 0 && field < RecordTypeField; }

    // Reads the file and replaces every row. On any failure (LoadError) the rows stay as they were.
    // With progress, the load reports how far it is and ends with LoadCancelled when asked to stop.
    // With `read`, tells what was read of the file (FileIdentity).
    void LoadFromFile(const std::string& path, char separator = ',', LoadProgress* progress = nullptr,
                      const LoadOptions& options = {}, FileIdentity* read = nullptr);
    // The same from a file's bytes already in memory.
    void LoadFromBytes(ByteBuffer bytes, char separator = ',', LoadProgress* progress = nullptr,
                       const LoadOptions& options = {});
    // Following a file that grows. The table keeps where the decoding of the file stood and its last
    // bytes (FollowCheckBytes of them), so that a caller can tell a file that only grew from one
    // that was rewritten, and the rows continue exactly as one load of the longer file would read.
    static constexpr size_t FollowCheckBytes = size_t(64) << 10;
    uint64_t FileBytes() const { return rows_.decodeEnd.rawSize; } // bytes of the file read
    // The file's last bytes read: [FileBytes() - size, FileBytes()).
    std::string_view FileTail() const { return rows_.rawTail; }
    // The file's first bytes read (FollowCheckBytes of them): [0, size).
    std::string_view FileHead() const { return rows_.rawHead; }
    // Whether the last line has no line break yet, so that appended bytes split it again.
    bool EndsInsideLine() const;
    // How many of the bytes appended behind FileBytes() make whole lines: up to and with the last
    // line break among them (or the NUL that ends the text), all of them when the text ended
    // before. What follows is a line still being written.
    size_t WholeLineBytes(std::string_view appended) const;
    // Adds what was appended to the file behind the FileBytes() read so far: the last line without a
    // line break is split again with what follows it, a text block open at the end goes on, the
    // filter applies to the new rows. Returns false, changing nothing, when the rows cannot be
    // continued exactly (a file too short to tell its encoding) or would be more than maxRows: read
    // the file whole then. Throws OutOfMemoryError, the rows staying as they were.
    // A narrowed table goes on only when given the test it was narrowed by (`narrowedBy`): its new
    // rows are shown when the filter shows them and the test holds.
    bool AppendFileBytes(std::string_view appended, char separator = ',', uint64_t maxRows = UINT64_MAX,
                         const RowTest* narrowedBy = nullptr);

    // Exchanges rows, filter, view and current record; a table loaded aside comes in in one step.
    void swap(MeasurementTable& other) noexcept;
    // Removes every row; the filter stays.
    void EmptyDataSet();

    // Shows only the rows whose TYPE equals the text (UTF-8, converted to Windows-1252), or begins
    // with it less a trailing "*" when it has two characters or more; an empty text shows all.
    void SetFilter(std::string_view text);
    bool Filtered() const { return !filter_.empty() || narrowed_; }
    const std::string& Filter() const { return filter_; }
    // Narrows the shown rows to `rows`: table rows in ascending order, each one the filter shows
    // (a condition's rows). Until the next filter or load, which show by the filter alone again;
    // a narrowed table is not followed (AppendFileBytes gives false: read the file whole then).
    void ShowOnly(std::vector<uint32_t> rows);
    bool Narrowed() const { return narrowed_; }
    // The rows a filter (UTF-8, as SetFilter takes it) shows and the test holds for, as table rows
    // in line order, whatever this table shows now. On up to `threads` threads (0: the machine's)
    // in blocks; with progress, counts the rows tested in `rows` and `bytesDone` against
    // `bytesTotal` (the table's rows), and ends with LoadCancelled when asked to stop.
    std::vector<uint32_t> RowsWhere(std::string_view filter, const RowTest& test, unsigned threads = 0,
                                    LoadProgress* progress = nullptr) const;
    // Sets the filter and narrows the shown rows to `rows` in one step (RowsWhere's result for it).
    void SetFilterShowingOnly(std::string_view filter, std::vector<uint32_t> rows);

    // Rows the filter shows, in ROWNO order.
    size_t RecordCount() const { return Filtered() ? shown_.size() : rowCount(); }
    RowView Record(size_t index) const { return RowView(*this, Filtered() ? shown_[index] : index); }
    // All rows, filter or not.
    size_t TotalRowCount() const { return rowCount(); }
    RowView Row(size_t row) const { return RowView(*this, row); }
    // Rows per record type: index 0..28, and 29 for rows of no keyword (-1).
    std::array<size_t, 30> RecordTypeCounts() const;
    // Rows whose TYPE is a keyword form, counted while loading: [k] for ElementNames[k] and
    // [29 + k] for the same with "-C". Text-block lines count by what their TYPE shows.
    const std::array<size_t, 58>& KeywordFormCounts() const { return rows_.keywordFormCounts; }
    // Per grid column (0 ROWNO .. 27 k2), how many shown rows past the first nine lines hold a
    // value there: [0] those rows, [f] those whose field f reads non-empty. The first nine lines
    // run across their rows, so their values stand in no column. Counted while loading and
    // filtering: reading them costs nothing.
    using FilledCounts = std::array<size_t, LastTextField + 1>;
    const FilledCounts& FilledColumnCounts() const { return filled_; }

    // The current record: an index among the shown rows, or npos when none is shown.
    static constexpr size_t npos = SIZE_MAX;
    size_t RecNo() const { return recNo_; }
    void First() { recNo_ = RecordCount() ? 0 : npos; }
    // Makes the shown row with that ROWNO current; false when it is not shown.
    bool Locate(int32_t rowNo);

  private:
    friend class RowView;
    struct Rows {
        // A row's cells take at most 1 + 27 * (10 + 1) bytes, so those of a group of rows are
        // found from the group's start by a 16-bit offset.
        static constexpr size_t RowsPerGroup = 128;
        ByteBuffer text;
        LargeArray<uint64_t> lineStart;
        LargeArray<uint64_t> groupCellStart; // per group of rows, where its first row's cells begin
        LargeArray<uint16_t> cellOffset;     // per row, where its cells begin from its group's
        // What TYPE holds and the record type, known from the classification: KeywordTypes[code]
        // for the keyword forms, else read from the text. Filtering and painting read TYPE for
        // every row, and this spares them the text.
        LargeArray<uint8_t> typeCode;
        LargeArray<uint8_t> cells; // per row: the value count, then per value the varint gap from
                                   // the previous value's end and the length
        std::array<size_t, 58> keywordFormCounts{}; // rows per keyword form of TYPE
        // Per TYPE code, its rows past the first nine lines and their non-empty fields, so that a
        // filter, which picks rows by that code, knows its columns' counts without reading cells.
        std::array<FilledCounts, 62> filledByCode{};
        // For following the file: where its decoding stood, its last bytes, and the last row of
        // the text block open at the end and of the one open before the last row (-1: none).
        DecodeEnd decodeEnd;
        std::string rawHead, rawTail;
        int64_t blockLast = -1, blockLastBeforeLastRow = -1;
        size_t size() const { return lineStart.size(); }
        uint64_t CellStart(size_t row) const { return groupCellStart[row / RowsPerGroup] + cellOffset[row]; }
        std::string_view Text(size_t row, int field) const;
        // Bit f set when the row's field f reads non-empty; bit 0 always.
        uint32_t FilledFields(size_t row) const;
        void CountFilled(size_t row, uint8_t code, int sign);
    };
    class RowBuilder;
    struct Chunk;
    // `path` names the file in a failure; empty for bytes of no file.
    static Rows Build(ByteBuffer text, char separator, LoadProgress* progress, const LoadOptions& options,
                      const std::string& path);
    void Load(ByteBuffer bytes, char separator, LoadProgress* progress, const LoadOptions& options,
              const std::string& path);
    // Copies one part (0 .. 3) of a later chunk's arrays into the table.
    static void Append(Rows& rows, Chunk& chunk, size_t part, size_t firstRow, size_t firstCell,
                       uint64_t groupStart, const LoadProgress* progress);
    // Opens the text blocks from row `next` on, with the block open before it ending at blockLast;
    // records the blocks open at the end in rows.
    static void OpenTextBlocks(Rows& rows, const std::vector<Chunk>& chunks,
                               const std::vector<size_t>& firstRow, const LoadProgress* progress,
                               size_t next = 0, int64_t blockLast = -1);
    // The rows the filter shows, built aside so that a failure leaves the table as it was.
    // Also counts the shown rows' filled columns.
    static std::vector<uint32_t> ViewOf(const Rows& rows, const std::string& filter,
                                        const LoadProgress* progress, FilledCounts& filled);
    // Adds the rows from firstRow on that the filter shows (none without a filter); the filled
    // columns of the shown rows whose TYPE is no keyword go to otherTypeFilled when given.
    static void AddShown(const Rows& rows, const std::string& filter, size_t firstRow,
                         std::vector<uint32_t>& shown, const LoadProgress* progress = nullptr,
                         FilledCounts* otherTypeFilled = nullptr);
    // Adds (sign +1) or takes away (-1) a shown row's filled columns in the shown rows' counts.
    void CountShownFilled(size_t row, int sign);
    size_t rowCount() const { return rows_.size(); }
    bool FilterShows(size_t row) const;

    Rows rows_;
    std::string filter_;
    bool narrowed_ = false;
    std::vector<uint32_t> shown_;
    FilledCounts filled_{};
    size_t recNo_ = npos;
};

} // namespace kiv
