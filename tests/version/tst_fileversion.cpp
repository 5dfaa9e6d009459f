// GetFileVersionText on real executables, crafted ELF files and broken ones. Every broken file is
// read both from memory and from disk: both must raise, neither may read outside the bytes given.
#include "ElfBuilder.h"
#include "FileVersion.h"

#include <QTemporaryDir>
#include <QTest>
#include <cerrno>
#include <filesystem>
#include <fstream>
#include <functional>
#include <sys/stat.h>
#include <system_error>

using kiv::SystemError;
using kivtest::ElfBuilder;
using kivtest::ElfRecipe;
using Damage = std::function<void(ElfBuilder&)>;

// Registered so that recipes and damage functions can travel as QTest data columns.
Q_DECLARE_METATYPE(ElfRecipe)
Q_DECLARE_METATYPE(Damage)

namespace {

// Always writes dir/file.elf, so a second call in the same directory overwrites the first; returns
// that path.
std::string WriteFile(const QTemporaryDir& dir, const std::vector<unsigned char>& bytes) {
    const std::string path = dir.filePath("file.elf").toStdString();
    std::ofstream(path, std::ios::binary)
        .write(reinterpret_cast<const char*>(bytes.data()), std::streamsize(bytes.size()));
    return path;
}

// Returns the code of a SystemError thrown by call, or -1 if call returns normally; other
// exceptions pass through.
int ErrorCodeOf(const std::function<void()>& call) {
    try {
        call();
    } catch (const SystemError& e) {
        return e.Code();
    }
    return -1;
}

// Parts not listed keep the recipe's defaults.
ElfRecipe Recipe(bool is64, bool bigEndian, std::initializer_list<uint16_t> parts) {
    ElfRecipe recipe;
    recipe.is64 = is64;
    recipe.bigEndian = bigEndian;
    std::copy(parts.begin(), parts.end(), recipe.parts);
    return recipe;
}

} // namespace

class TestFileVersion : public QObject {
    Q_OBJECT
  private slots:
    void builtExecutables();
    void craftedVersions_data();
    void craftedVersions();
    void broken_data();
    void broken();
    void fileFailures();
    void messages();
};

void TestFileVersion::builtExecutables() {
    // This test program and the CLI carry the project's version record, as the viewer does.
    const std::string self = std::filesystem::read_symlink("/proc/self/exe").string();
    const std::string cli = KIV_BIN_DIR "/kivviewer-cli";
    for (const std::string& file : {self, cli}) {
        QCOMPARE(kiv::GetFileVersionText(file, false), std::string(KIV_VERSION));
        QCOMPARE(kiv::GetFileVersionText(file, true), std::string(KIV_VERSION_BUILD));
    }
}

void TestFileVersion::craftedVersions_data() {
    QTest::addColumn<ElfRecipe>("recipe");
    QTest::addColumn<QString>("text");
    QTest::addColumn<QString>("textWithBuild");
    QTest::newRow("ELF64 LE 10.0.0.1234") << Recipe(true, false, {10, 0, 0, 1234}) << "10.0.0"
                                          << "10.0.0.1234";
    QTest::newRow("ELF64 BE 3.0.1.5") << Recipe(true, true, {3, 0, 1, 5}) << "3.0.1"
                                      << "3.0.1.5";
    QTest::newRow("ELF32 LE 10.0.0.1234") << Recipe(false, false, {10, 0, 0, 1234}) << "10.0.0"
                                          << "10.0.0.1234";
    QTest::newRow("ELF32 BE 3.0.1.5") << Recipe(false, true, {3, 0, 1, 5}) << "3.0.1"
                                      << "3.0.1.5";
    // Parts above 32767 must print as unsigned 16-bit numbers.
    QTest::newRow("parts unsigned") << Recipe(true, false, {65535, 32768, 0, 65535}) << "65535.32768.0"
                                    << "65535.32768.0.65535";
    QTest::newRow("all zero") << Recipe(true, true, {0, 0, 0, 0}) << "0.0.0"
                              << "0.0.0.0";
    // recordSize 64 zero-pads 12 bytes after the 52 written.
    ElfRecipe longer = Recipe(true, false, {1, 2, 3, 4});
    longer.recordSize = 64; // a later, longer record keeps the fields it shares
    QTest::newRow("longer record") << longer << "1.2.3"
                                   << "1.2.3.4";
}

void TestFileVersion::craftedVersions() {
    QFETCH(ElfRecipe, recipe);
    QFETCH(QString, text);
    QFETCH(QString, textWithBuild);
    QTemporaryDir dir;
    const std::string path = WriteFile(dir, ElfBuilder(recipe).Bytes());
    QCOMPARE(QString::fromStdString(kiv::GetFileVersionText(path, false)), text);
    QCOMPARE(QString::fromStdString(kiv::GetFileVersionText(path, true)), textWithBuild);
}

void TestFileVersion::broken_data() {
    QTest::addColumn<bool>("is64");
    QTest::addColumn<Damage>("damage");
    QTest::addColumn<int>("code");
    const int bad = kiv::BadExecutableError, none = kiv::NoVersionRecordError;
    // Adds each case twice, once for ELF64 and once for ELF32, so every damage is tried on both
    // layouts. bad marks a broken structure; none marks a well-formed file that lacks a usable
    // record.
    const auto row = [](const char* name, Damage damage, int code) {
        for (bool is64 : {true, false})
            QTest::addRow("%s %s", is64 ? "ELF64" : "ELF32", name) << is64 << damage << code;
    };
    row(
        "empty", [](ElfBuilder& b) { b.Truncate(0); }, bad);
    row(
        "magic only", [](ElfBuilder& b) { b.Truncate(4); }, bad);
    // 40 bytes stop inside the header of either class, which is 52 or 64 bytes long.
    row(
        "truncated header", [](ElfBuilder& b) { b.Truncate(40); }, bad);
    row(
        "not ELF", [](ElfBuilder& b) { b.Put(1, 1, 'X'); }, bad);
    row(
        "unknown class", [](ElfBuilder& b) { b.Put(4, 1, 3); }, bad);
    row(
        "unknown byte order", [](ElfBuilder& b) { b.Put(5, 1, 0); }, bad);
    // Keeps only 10 bytes of the last section header, the one of the names table.
    row(
        "truncated section headers", [](ElfBuilder& b) { b.Truncate(b.SectionHeaderAt(3) + 10); }, bad);
    row(
        "section headers past the end",
        [](ElfBuilder& b) { b.Put(b.Info().shoffAt, b.WordSize(), 1u << 30); }, bad);
    // In ELF32 only the low four bytes are written, so the offset becomes 0xFFFFFFF8; in either
    // class, offset plus table size overflows.
    row(
        "section header offset wraps",
        [](ElfBuilder& b) { b.Put(b.Info().shoffAt, b.WordSize(), ~uint64_t(0) - 7); }, bad);
    // 0xFF00 headers would need far more bytes than the file's few hundred.
    row(
        "section count past the end", [](ElfBuilder& b) { b.Put(b.Info().shnumAt, 2, 0xFF00); }, bad);
    // 8 bytes is less than one section header in either class (40 or 64).
    row(
        "section header entry too small", [](ElfBuilder& b) { b.Put(b.Info().shentsizeAt, 2, 8); }, bad);
    // Index 4 equals the count of four headers, so it names no header.
    row(
        "names index past the count", [](ElfBuilder& b) { b.Put(b.Info().shstrndxAt, 2, 4); }, bad);
    row(
        "names past the end",
        [](ElfBuilder& b) { b.Put(b.SectionHeaderAt(3) + b.Info().shOffsetField, b.WordSize(), 1u << 30); },
        bad);
    row(
        "names size wraps",
        [](ElfBuilder& b) { b.Put(b.SectionHeaderAt(3) + b.Info().shSizeField, b.WordSize(), ~uint64_t(0)); },
        bad);
    // A name offset far beyond the 29-byte name table.
    row(
        "name past the names",
        [](ElfBuilder& b) { b.Put(b.SectionHeaderAt(2) + b.Info().shNameField, 4, 0xFFFFFF00); }, bad);
    row(
        "record past the end",
        [](ElfBuilder& b) { b.Put(b.SectionHeaderAt(2) + b.Info().shOffsetField, b.WordSize(), 1u << 30); },
        bad);
    row(
        "record offset wraps",
        [](ElfBuilder& b) {
            b.Put(b.SectionHeaderAt(2) + b.Info().shOffsetField, b.WordSize(), ~uint64_t(0) - 20);
        },
        bad);
    // By the ELF rule for extended numbering, an e_shnum of 0 sends the reader to the size field
    // of header 0 for the real count, and 1<<28 headers cannot fit in the file.
    row(
        "extended count past the end",
        [](ElfBuilder& b) {
            b.Put(b.Info().shnumAt, 2, 0);
            b.Put(b.SectionHeaderAt(0) + b.Info().shSizeField, b.WordSize(), 1u << 28);
        },
        bad);
    // A zero e_shoff means no section table, which counts as a file without a record rather than a
    // broken one.
    row(
        "no section headers", [](ElfBuilder& b) { b.Put(b.Info().shoffAt, b.WordSize(), 0); }, none);
    // Names index 0 is the null section, so no section names can be read.
    row(
        "no section names", [](ElfBuilder& b) { b.Put(b.Info().shstrndxAt, 2, 0); }, none);
    // namesOffset+1 is the '.' of the record's name; replacing it leaves no section with the
    // expected name.
    row(
        "no version section", [](ElfBuilder& b) { b.Put(b.Info().namesOffset + 1, 1, '_'); }, none);
    // Pointing the record's name at 28, the table's final NUL, gives it an empty name.
    row(
        "name at the very end of the names",
        [](ElfBuilder& b) {
            b.Put(b.SectionHeaderAt(2) + b.Info().shNameField, 4, 28); // the names' last NUL
        },
        none);
    row(
        "wrong signature", [](ElfBuilder& b) { b.Put(b.Info().recordOffset, 4, 0xFEEF04BC); }, none);
    // 51 is one byte short of the 52-byte record.
    row(
        "record too small",
        [](ElfBuilder& b) { b.Put(b.SectionHeaderAt(2) + b.Info().shSizeField, b.WordSize(), 51); }, none);
    // Offset 4 in a section header is its type; 8 is the ELF SHT_NOBITS type, a section that
    // occupies no bytes in the file.
    row(
        "record without bytes", [](ElfBuilder& b) { b.Put(b.SectionHeaderAt(2) + 4, 4, 8); }, none);
}

void TestFileVersion::broken() {
    QFETCH(bool, is64);
    QFETCH(Damage, damage);
    QFETCH(int, code);
    ElfRecipe recipe;
    recipe.is64 = is64;
    ElfBuilder builder(recipe);
    damage(builder);
    // Copied to a buffer of its own size, so that a read past its end shows under the sanitizer.
    const std::vector<unsigned char> bytes = builder.Bytes();
    // The in-memory and the on-disk reader must fail with the same code for every row.
    QCOMPARE(ErrorCodeOf([&] { kiv::ReadFileVersionFromBytes(bytes.data(), bytes.size()); }), code);
    QTemporaryDir dir;
    const std::string path = WriteFile(dir, bytes);
    QCOMPARE(ErrorCodeOf([&] { kiv::GetFileVersionText(path, false); }), code);
}

void TestFileVersion::fileFailures() {
    QTemporaryDir dir;
    const std::string missing = dir.filePath("missing").toStdString();
    QCOMPARE(ErrorCodeOf([&] { kiv::GetFileVersionText(missing, false); }), ENOENT);
    // An empty path counts as a missing file.
    QCOMPARE(ErrorCodeOf([&] { kiv::GetFileVersionText("", true); }), ENOENT);
    QCOMPARE(ErrorCodeOf([&] { kiv::GetFileVersionText(dir.path().toStdString(), false); }), EISDIR);
    // A FIFO must not block the reader waiting for a writer.
    const std::string fifo = dir.filePath("fifo").toStdString();
    QCOMPARE(::mkfifo(fifo.c_str(), 0600), 0);
    // A FIFO with no writer is reported as a bad executable.
    QCOMPARE(ErrorCodeOf([&] { kiv::GetFileVersionText(fifo, false); }), kiv::BadExecutableError);
    // A measurement file is no executable.
    const std::string csv = dir.filePath("report.csv").toStdString();
    std::ofstream(csv) << "PT,P1,10.0,20.0,5.0\r\n";
    QCOMPARE(ErrorCodeOf([&] { kiv::GetFileVersionText(csv, false); }), kiv::BadExecutableError);
}

void TestFileVersion::messages() {
    // Code 0 gives a generic message. Any other code gives the prefix with the code, a CRLF, then
    // the system's text for that code.
    QCOMPARE(kiv::SystemErrorMessage(0),
             std::string("Ein Aufruf einer Betriebssystemfunktion ist fehlgeschlagen"));
    QCOMPARE(kiv::SystemErrorMessage(ENODATA), "Systemfehler.  Code: " + std::to_string(ENODATA) + ".\r\n" +
                                                   std::system_category().message(ENODATA));
    try {
        kiv::GetFileVersionText("/nonexistent/kivviewer", false);
        QFAIL("no exception");
    } catch (const SystemError& e) {
        QCOMPARE(std::string(e.what()),
                 "Systemfehler.  Code: 2.\r\n" + std::system_category().message(ENOENT));
    }
}

QTEST_APPLESS_MAIN(TestFileVersion)
#include "tst_fileversion.moc"
