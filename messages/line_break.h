// Wrapping the programs' words within a width of columns, as Japanese and
// English are set: a line breaks at a space, and in Japanese between
// characters too, but no line starts with a closing mark or a character that
// never starts a line (、。」）, ー and the small kana), no line ends with an
// opening mark (「（), and no break falls inside a run of katakana or of
// Latin letters and digits, or between a number and its counter ("4 枚").
// The characters' classes come from Unicode's line-breaking classes (UAX
// #14, LineBreak.txt), taken to the few that this tells apart.
#pragma once

#include <cstddef>
#include <cstdint>
#include <string>
#include <string_view>
#include <vector>

namespace messages {

enum class Break : uint8_t {
  kOther,        // letters, digits and what else keeps to its neighbours (AL, NU...)
  kSpace,        // SP: a break, the space left at the line's end
  kIdeographic,  // ID, H2, H3, JL, JV, JT: a break on either side
  kNonStarter,   // NS, CJ: never the first of a line
  kClose,        // CL, CP, IS, EX: never the first of a line
  kOpen,         // OP: never the last of a line
};

// Its line-breaking class, as the table has it (katakana aside, which the
// wrapping keeps together as words).
Break BreakOf(char32_t ch);

// The columns that text takes in a terminal: 1 for ASCII, 2 for every
// other character (kana, kanji, and × too, wide in a Japanese console).
size_t Columns(std::string_view text);

// The pieces of `text` between the places where a line may break, each
// with the spaces that follow it.
std::vector<std::string_view> BreakPieces(std::string_view text);

// Pieces in lines of at most `width` columns where they fit, each line
// after the first starting with `indent` spaces, the first taking
// `first` columns before the pieces; the spaces at a line's end dropped.
std::vector<std::string> FitPieces(const std::vector<std::string_view>& pieces, size_t width,
                                   size_t indent, size_t first);

// `text` (UTF-8) in lines of at most `width` columns where it can break
// within them, each line after the first starting with `indent` spaces.
// A word wider than a line stays whole.
std::vector<std::string> WrapLines(std::string_view text, size_t width, size_t indent = 0);

// Text of lines (a help), each line that takes more than `width` columns
// wrapped: the lines it wraps into start where its words start, after its
// indent and, in a list ("  --json        the same..."), after the item.
std::string WrapLongLines(std::string_view text, size_t width = 80);

// For the table's generator and its test: one line of LineBreak.txt
// ("3001..3002;CL # ..."), the range it gives and its class; false for a
// comment or a blank line.
bool ParseLineBreakLine(std::string_view line, char32_t& first, char32_t& last, Break& kind);
// "kIdeographic"
const char* BreakName(Break kind);

}  // namespace messages
