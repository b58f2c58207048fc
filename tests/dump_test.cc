// A sector's bytes as the page shows them: hex, ASCII and Shift_JIS.
#include "info/dump.h"

#include <gtest/gtest.h>

#include <string>
#include <vector>

namespace info {
namespace {

std::vector<uint8_t> Bytes(std::string_view text) { return {text.begin(), text.end()}; }

TEST(Dump, HexAsciiAndShiftJis) {
  // "AB", a line feed, "シ" (0x83 0x56), half-width "ｱ" (0xB1), a byte
  // that begins nothing (0xFF).
  const std::vector<DumpRow> rows = Dump(Bytes("AB\n\x83\x56\xB1\xFF"));
  ASSERT_EQ(rows.size(), 1u);
  EXPECT_EQ(rows[0].at, "0000");
  EXPECT_EQ(rows[0].hex, "41 42 0A 83 56 B1 FF");
  EXPECT_EQ(rows[0].ascii, "AB..V..");
  EXPECT_EQ(rows[0].sjis, "AB.\xE3\x82\xB7 \xEF\xBD\xB1.");
}

TEST(Dump, ACharacterAcrossTwoRowsShowsOnTheFirst) {
  std::string text(15, 'x');
  text += "\x83\x56";  // "シ", its second byte the first of row 2
  text += "y";
  const std::vector<DumpRow> rows = Dump(Bytes(text));
  ASSERT_EQ(rows.size(), 2u);
  EXPECT_EQ(rows[0].sjis, std::string(15, 'x') + "\xE3\x82\xB7");
  EXPECT_EQ(rows[1].at, "0010");
  EXPECT_EQ(rows[1].hex, "56 79");
  EXPECT_EQ(rows[1].ascii, "Vy");
  EXPECT_EQ(rows[1].sjis, " y");
}

// A narrow window takes eight bytes a row; a character across two rows
// still shows on the first.
TEST(Dump, EightToARow) {
  std::string text(7, 'x');
  text += "\x83\x56y";
  const std::vector<DumpRow> rows = Dump(Bytes(text), 8);
  ASSERT_EQ(rows.size(), 2u);
  EXPECT_EQ(rows[0].hex, "78 78 78 78 78 78 78 83");
  EXPECT_EQ(rows[0].sjis, std::string(7, 'x') + "\xE3\x82\xB7");
  EXPECT_EQ(rows[1].at, "0008");
  EXPECT_EQ(rows[1].sjis, " y");
  EXPECT_EQ(Dump(Bytes(text), 0).size(), 1u) << "out of range: sixteen";
}

TEST(Dump, NothingForNoBytes) { EXPECT_TRUE(Dump({}).empty()); }

}  // namespace
}  // namespace info
