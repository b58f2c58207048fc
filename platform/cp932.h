// CP932, the Shift_JIS of Windows code page 932 that Japanese disks and the
// cutters' own messages are written in, decoded by one table
// (cp932_table.h, made from iconv by make_cp932_table.cc) in every program
// and in the page.
//
// A character is one byte (ASCII, or half-width katakana 0xA1-0xDF) or a
// lead byte (0x81-0x9F, 0xE0-0xFC) and a trail byte (0x40-0xFC).
#pragma once

#include <cstdint>
#include <string>
#include <string_view>

namespace platform {

struct Cp932Char {
  char32_t code = 0;
  int32_t length = 0;  // 1 or 2 bytes; 0: the first byte begins no character
};

// The character at the start of `bytes`, which must not be empty.
Cp932Char DecodeCp932(std::string_view bytes);

// Appends `code` as UTF-8.
void AppendUtf8(std::string& out, char32_t code);

// CP932 text as UTF-8, each byte that begins no character as U+FFFD.
std::string Cp932ToUtf8(std::string_view bytes);

// A disk name as the programs show it, as UTF-8: its CP932 characters
// decoded, and control bytes, DEL, '"', '\\' and each byte that begins no
// character written as \xNN.
std::string ShownName(std::string_view name);

}  // namespace platform
