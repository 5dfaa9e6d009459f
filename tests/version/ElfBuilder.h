/*
 * Builds in memory a minimal ELF file with a version record in one named section, following an
 * ElfRecipe, and notes in ElfLayoutInfo where each field it wrote lies. The constructor works in
 * one pass: header, record, section-name table padded to 8, four section headers, and only then
 * the header's table fields. Tests damage chosen bytes through Put or Truncate, find them with
 * Info and SectionHeaderAt, and hand Bytes to the reader. Put keeps the recipe's byte order, so a
 * damaged value reads back exactly as written.
 */
#pragma once

// Writes small ELF files holding a version section, so that tests can pick any version and
// break any header field on purpose.
#include <algorithm>
#include <cstdint>
#include <iterator>
#include <string>
#include <vector>

namespace kivtest {

// The defaults give a 64-bit little-endian file reading 10.0.0.1234 with a 52-byte record; a test
// may set any field wrong on purpose.
struct ElfRecipe {
    bool is64 = true;
    bool bigEndian = false;
    uint16_t parts[4] = {10, 0, 0, 1234};
    std::string sectionName = ".kivversion";
    uint32_t signature = 0xFEEF04BD;
    uint32_t recordSize = 52;
};

// Where the builder put things, for tests that damage them afterwards.
struct ElfLayoutInfo {
    size_t shoffAt, shnumAt, shstrndxAt, shentsizeAt; // header fields
    size_t shoff, shentsize;                          // section header table
    size_t recordOffset, namesOffset;
    size_t shOffsetField, shSizeField, shNameField; // offsets within one section header
};

class ElfBuilder {
  public:
    explicit ElfBuilder(const ElfRecipe& recipe) : recipe_(recipe) {
        const bool w = recipe.is64;
        info_.shoffAt = w ? 0x28 : 0x20;
        info_.shentsizeAt = w ? 0x3A : 0x2E;
        info_.shnumAt = w ? 0x3C : 0x30;
        info_.shstrndxAt = w ? 0x3E : 0x32;
        info_.shentsize = w ? 64 : 40;
        info_.shNameField = 0;
        info_.shOffsetField = w ? 24 : 16;
        info_.shSizeField = w ? 32 : 20;
        const size_t headerSize = w ? 64 : 52;

        bytes_.assign(headerSize, 0);
        // The ELF identification: magic, class 2 for 64-bit or 1 for 32-bit, data 2 for big-endian
        // or 1 for little-endian, then version 1; the rest of the identification stays zero.
        const unsigned char ident[] = {
            0x7F, 'E', 'L', 'F', uint8_t(w ? 2 : 1), uint8_t(recipe.bigEndian ? 2 : 1), 1};
        std::copy(std::begin(ident), std::end(ident), bytes_.begin());
        Put(0x10, 2, 2);  // ET_EXEC
        Put(0x12, 2, 62); // machine: whatever, nobody checks
        Put(0x14, 4, 1);  // EV_CURRENT
        Put(w ? 0x34 : 0x28, 2, headerSize);

        info_.recordOffset = bytes_.size();
        // Only the first four of the 13 words are given; the rest are zero. Parts pair into words
        // high part first: {10,0,0,1234} gives 0x000A0000 and 0x000004D2.
        const uint32_t words[13] = {recipe.signature, 0x10000,
                                    uint32_t(recipe.parts[0]) << 16 | recipe.parts[1],
                                    uint32_t(recipe.parts[2]) << 16 | recipe.parts[3]};
        for (uint32_t word : words)
            Append(4, word);
        // Cuts or zero-pads the 52 written bytes to recordSize, so a recipe can make the record
        // shorter or longer.
        bytes_.resize(info_.recordOffset + recipe.recordSize);

        info_.namesOffset = bytes_.size();
        // With the default name the table is 29 bytes: the record's name at 1, ".shstrtab" at 13
        // (2 plus the name's size), ".text" at 23 and the last NUL at 28. The section headers
        // below compute these offsets from the name's size.
        const std::string names =
            std::string(1, '\0') + recipe.sectionName + '\0' + ".shstrtab" + '\0' + ".text" + '\0';
        bytes_.insert(bytes_.end(), names.begin(), names.end());
        while (bytes_.size() % 8)
            bytes_.push_back(0);

        info_.shoff = bytes_.size();
        AppendSection(0, 0, 0, 0);                                                             // null section
        AppendSection(uint32_t(2 + recipe.sectionName.size() + 10), 1, info_.recordOffset, 0); // .text, empty
        AppendSection(1, 1, info_.recordOffset, recipe.recordSize);                            // the record
        AppendSection(uint32_t(2 + recipe.sectionName.size()), 3, info_.namesOffset, names.size());
        // The header's table fields are filled only now, because shoff is known only once the
        // record and names are in place; for the default 64-bit recipe shoff is 152.
        Put(info_.shoffAt, w ? 8 : 4, info_.shoff);
        Put(info_.shentsizeAt, 2, info_.shentsize);
        Put(info_.shnumAt, 2, 4);
        Put(info_.shstrndxAt, 2, 3);
    }

    const std::vector<unsigned char>& Bytes() const { return bytes_; }
    const ElfLayoutInfo& Info() const { return info_; }
    size_t SectionHeaderAt(size_t index) const { return info_.shoff + index * info_.shentsize; }

    // Overwrites `size` bytes at `at` with `value` in the file's byte order.
    void Put(size_t at, size_t size, uint64_t value) {
        // Byte i carries bits 8i to 8i+7 and lands at the mirrored position in big-endian order.
        // Bits above size bytes are dropped, and at+size must lie within Bytes().
        for (size_t i = 0; i < size; ++i)
            bytes_[at + (recipe_.bigEndian ? size - 1 - i : i)] = uint8_t(value >> (8 * i));
    }
    size_t WordSize() const { return recipe_.is64 ? 8 : 4; }
    void Truncate(size_t size) { bytes_.resize(size); }

  private:
    void Append(size_t size, uint64_t value) {
        bytes_.resize(bytes_.size() + size);
        Put(bytes_.size() - size, size, value);
    }
    void AppendSection(uint32_t name, uint32_t type, uint64_t offset, uint64_t size) {
        const size_t at = bytes_.size();
        bytes_.resize(at + info_.shentsize);
        Put(at, 4, name);
        Put(at + 4, 4, type);
        Put(at + info_.shOffsetField, WordSize(), offset);
        Put(at + info_.shSizeField, WordSize(), size);
    }

    ElfRecipe recipe_;
    ElfLayoutInfo info_{};
    std::vector<unsigned char> bytes_;
};

} // namespace kivtest
