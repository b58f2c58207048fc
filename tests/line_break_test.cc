// Wrapping the programs' words: the table of line-breaking classes held to
// Unicode's LineBreak.txt, and lines of Japanese and English that break
// where they may, never where Japanese typesetting forbids.
#include "messages/line_break.h"

#include <gtest/gtest.h>

#include <fstream>
#include <string>
#include <vector>

namespace messages {
namespace {

constexpr char kLineBreakTxt[] = "/usr/share/unicode/LineBreak.txt";

TEST(LineBreak, TheTableIsUnicodes) {
  std::ifstream in(kLineBreakTxt);
  if (!in) GTEST_SKIP() << kLineBreakTxt << " is missing: apt-get install unicode-data";
  size_t ranges = 0;
  for (std::string line; std::getline(in, line);) {
    char32_t first = 0;
    char32_t last = 0;
    Break kind = Break::kOther;
    if (!ParseLineBreakLine(line, first, last, kind)) continue;
    ++ranges;
    for (char32_t ch = first; ch <= last; ++ch) {
      ASSERT_EQ(BreakOf(ch), kind) << std::hex << static_cast<unsigned>(ch) << ": " << line;
    }
  }
  EXPECT_GT(ranges, 1000u);
}

// The first character of UTF-8 text, and the last.
char32_t First(const std::string& text) {
  size_t length = 1;
  const auto lead = static_cast<unsigned char>(text[0]);
  length = lead < 0x80 ? 1 : lead >= 0xF0 ? 4 : lead >= 0xE0 ? 3 : 2;
  char32_t ch = length == 1 ? lead : static_cast<char32_t>(lead & (0x7F >> length));
  for (size_t i = 1; i < length; ++i) {
    ch = (ch << 6) | static_cast<char32_t>(static_cast<unsigned char>(text[i]) & 0x3F);
  }
  return ch;
}
char32_t Last(const std::string& text) {
  size_t at = text.size() - 1;
  while (at > 0 && (static_cast<unsigned char>(text[at]) & 0xC0) == 0x80) --at;
  return First(text.substr(at));
}

bool IsKatakana(char32_t ch) { return ch >= 0x30A0 && ch <= 0x30FF; }
bool IsHiragana(char32_t ch) { return ch >= 0x3041 && ch <= 0x309F; }
bool IsKanji(char32_t ch) { return ch >= 0x4E00 && ch <= 0x9FFF; }

// Japanese as the help and the listing say it, wrapped at every width from
// 12 to 80 columns.
TEST(LineBreak, JapaneseBreaksWhereItMay) {
  const std::string text =
      "D88 ディスクイメージファイル FILE の中身を表示します: ファイルの行と、ディスクイメージごと"
      "の行 (名前、メディアの種類、トラックの中身、欠けがないか、どこでファイルが途切れているか)。"
      "続いて各イメージ (またはイメージ N だけ、0 から数える) の詳細: ディスクサイズ 832,688 "
      "バイト、ライトプロテクト、全トラックのセクタ ID。「正常でない」セクタ (吸い出しのエラース"
      "テータス、削除マーク、単密度) はそれぞれ 1 行で示します。ディスクイメージ 4 "
      "枚ですが、ちょっと"
      "待ってください。";
  for (size_t width = 12; width <= 80; ++width) {
    SCOPED_TRACE(width);
    const std::vector<std::string> lines = WrapLines(text, width);
    std::string joined;
    for (size_t i = 0; i < lines.size(); ++i) {
      const std::string& line = lines[i];
      ASSERT_FALSE(line.empty());
      // (Narrower than that, a number and its counter may not fit.)
      if (width >= 30) {
        EXPECT_LE(Columns(line), width) << line;
      }
      const Break start = BreakOf(First(line));
      EXPECT_FALSE(i > 0 && (start == Break::kClose || start == Break::kNonStarter)) << line;
      EXPECT_NE(BreakOf(Last(line)), Break::kOpen) << line;
      if (i + 1 < lines.size()) {
        const std::string& next = lines[i + 1];
        EXPECT_FALSE(IsKatakana(Last(line)) && IsKatakana(First(next))) << line << " / " << next;
        // Nor a word from its ending or its particle: "待/ちます", "ファイル/は".
        EXPECT_FALSE((IsKanji(Last(line)) || IsKatakana(Last(line))) && IsHiragana(First(next)))
            << line << " / " << next;
        // A number and its counter stay on one line.
        const std::string lastWord = line.substr(line.rfind(' ') + 1);
        const bool number = lastWord.find_first_not_of("0123456789,") == std::string::npos;
        EXPECT_FALSE(number && First(next) >= 0x2E80) << line << " / " << next;
      }
      joined += line;
    }
    // Nothing lost but the spaces at the breaks.
    std::string bare = text;
    std::erase(bare, ' ');
    std::erase(joined, ' ');
    EXPECT_EQ(joined, bare);
  }
}

TEST(LineBreak, EnglishBreaksAtSpaces) {
  EXPECT_EQ(WrapLines("the files are not the disks of the set", 20, 2),
            (std::vector<std::string>{"the files are not", "  the disks of the", "  set"}));
  // A word wider than a line stays whole.
  EXPECT_EQ(WrapLines("a verylongwordindeed b", 8),
            (std::vector<std::string>{"a", "verylongwordindeed", "b"}));
  EXPECT_EQ(WrapLines("80 \u00D7 2 \u00D7 5 \u00D7 1,024", 80),
            (std::vector<std::string>{"80 \u00D7 2 \u00D7 5 \u00D7 1,024"}));
  EXPECT_EQ(Columns("ab\u00D7\u30A2"), 6u);
}

}  // namespace
}  // namespace messages
