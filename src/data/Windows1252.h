#pragma once

#include <string>
#include <string_view>

namespace kiv {

// The 8-bit code page that stands for the system's ANSI code page. Characters it cannot
// represent become AnsiSubstitute; no best-fit mapping, so no character turns into a separator.
inline constexpr char AnsiSubstitute = '?';

char UnicodeToWindows1252(char32_t codePoint);
char32_t Windows1252ToUnicode(unsigned char byte);

// UTF-8 in, Windows-1252 out; malformed sequences count as one unrepresentable character each.
std::string Utf8ToWindows1252(std::string_view utf8);
// Windows-1252 in, UTF-8 out; the five undefined bytes become the code points of the same value.
std::string Windows1252ToUtf8(std::string_view ansi);

// Decodes one UTF-8 character at text[pos], advancing pos by the bytes it takes. A malformed
// sequence gives U+FFFD for its longest valid prefix (at least one byte), as Unicode recommends.
char32_t DecodeUtf8(std::string_view text, size_t& pos);

} // namespace kiv

namespace kiv {

// Appends the UTF-8 form of Windows-1252 text; for long texts built from many values.
void AppendWindows1252AsUtf8(std::string& out, std::string_view ansi);

} // namespace kiv
