#include "messages/line_break.h"

#include <algorithm>
#include <iterator>

#include "messages/line_break_table.h"
#include "platform/utf8.h"

namespace messages {
namespace {

// The character that begins at byte `at` of UTF-8 text, and its length; a
// byte that begins none stands for itself.
char32_t Decode(std::string_view text, size_t at, size_t& length) {
  const platform::Utf8Char ch = platform::DecodeUtf8(text.substr(at));
  length = ch.length;
  return ch.code;
}

// Katakana, whose runs are words: the Katakana block, its phonetic
// extensions and the half-width forms, the prolonged sound mark among them.
bool IsKatakana(char32_t ch) {
  return (ch >= 0x30A0 && ch <= 0x30FF) || (ch >= 0x31F0 && ch <= 0x31FF) ||
         (ch >= 0xFF66 && ch <= 0xFF9F);
}

// Characters of the East Asian scripts and their punctuation, between which
// Japanese breaks where nothing forbids it.
bool IsEastAsian(char32_t ch) { return ch >= 0x2E80; }

// The script of a Japanese character, for no break falls inside a run of
// one: kanji ("形式"), hiragana ("ません") or katakana ("ファイル"). Nor
// between kanji or katakana and the hiragana after them, the rest of the
// word and its particle ("待ちます", "ファイルは"): Japanese breaks where a
// phrase begins, at the kanji or katakana after hiragana, or where kanji
// meets katakana ("形式が/ファイルの/中身を").
enum class Script : uint8_t { kOther, kKanji, kHiragana, kKatakana };
Script ScriptOf(char32_t ch) {
  if (IsKatakana(ch)) return Script::kKatakana;
  if (ch >= 0x3041 && ch <= 0x309F) return Script::kHiragana;
  if ((ch >= 0x4E00 && ch <= 0x9FFF) || (ch >= 0x3400 && ch <= 0x4DBF) ||
      (ch >= 0xF900 && ch <= 0xFAFF) || ch == 0x3005) {  // and 々, which repeats a kanji
    return Script::kKanji;
  }
  return Script::kOther;
}

bool IsDigit(char32_t ch) { return (ch >= U'0' && ch <= U'9') || (ch >= 0xFF10 && ch <= 0xFF19); }

// Whether a line may break between `before` and `after`, with `spaced`
// where spaces lie between them, and `number` where what comes before them
// since the last space is a number ("832,688").
bool MayBreak(char32_t before, char32_t after, bool spaced, bool number) {
  const Break next = BreakOf(after);
  if (next == Break::kClose || next == Break::kNonStarter) return false;
  if (BreakOf(before) == Break::kOpen) return false;
  if (spaced) return !(number && IsEastAsian(after));  // a number and its counter: "4 枚"
  const Script script = ScriptOf(before);
  if (script != Script::kOther &&
      (script == ScriptOf(after) || ScriptOf(after) == Script::kHiragana)) {
    return false;
  }
  return IsEastAsian(before) || IsEastAsian(after);
}

}  // namespace

Break BreakOf(char32_t ch) {
  if (ch == U' ') return Break::kSpace;
  const auto* end = std::end(line_break::kRanges);
  const auto* range =
      std::upper_bound(std::begin(line_break::kRanges), end, ch,
                       [](char32_t code, const line_break::Range& r) { return code < r.first; });
  if (range == std::begin(line_break::kRanges)) return Break::kOther;
  --range;
  return ch <= range->last ? range->kind : Break::kOther;
}

size_t Columns(std::string_view text) {
  size_t columns = 0;
  for (size_t i = 0; i < text.size();) {
    size_t length = 1;
    Decode(text, i, length);
    columns += length == 1 ? 1 : 2;
    i += length;
  }
  return columns;
}

std::vector<std::string_view> BreakPieces(std::string_view text) {
  std::vector<std::string_view> pieces;
  size_t start = 0;
  char32_t before = 0;
  bool number = false;  // the characters since the last space are a number's
  for (size_t at = 0; at < text.size();) {
    size_t length = 1;
    const char32_t ch = Decode(text, at, length);
    if (ch == U' ') {
      at += length;
      continue;
    }
    const bool spaced = at > 0 && text[at - 1] == ' ';
    if (at > start && before != 0 && MayBreak(before, ch, spaced, number)) {
      pieces.push_back(text.substr(start, at - start));
      start = at;
    }
    const bool numeric = IsDigit(ch) || ch == U',' || ch == U'.';
    number = spaced || before == 0 ? IsDigit(ch) : number && numeric;
    before = ch;
    at += length;
  }
  if (start < text.size()) pieces.push_back(text.substr(start));
  return pieces;
}

std::vector<std::string> FitPieces(const std::vector<std::string_view>& pieces, size_t width,
                                   size_t indent, size_t first) {
  std::vector<std::string> lines;
  std::string line;
  size_t columns = first;
  for (std::string_view piece : pieces) {
    std::string_view word = piece;
    while (!word.empty() && word.back() == ' ') word.remove_suffix(1);
    if (columns + Columns(word) > width && line.find_first_not_of(' ') != std::string::npos) {
      while (!line.empty() && line.back() == ' ') line.pop_back();
      lines.push_back(line);
      line.assign(indent, ' ');
      columns = indent;
    }
    line += piece;
    columns += Columns(piece);
  }
  while (!line.empty() && line.back() == ' ') line.pop_back();
  lines.push_back(line);
  return lines;
}

std::vector<std::string> WrapLines(std::string_view text, size_t width, size_t indent) {
  return FitPieces(BreakPieces(text), width, indent, 0);
}

std::string WrapLongLines(std::string_view text, size_t width) {
  std::string out;
  for (size_t at = 0; at < text.size();) {
    const size_t end = std::min(text.find('\n', at), text.size());
    const std::string_view line = text.substr(at, end - at);
    at = end + 1;
    if (Columns(line) <= width) {
      out += line;
    } else {
      // The indent, and in a list the item and the gap after it.
      size_t indent = line.find_first_not_of(' ');
      if (indent > 0 && indent != std::string_view::npos) {
        const size_t item = line.find(' ', indent);
        const size_t words =
            item == std::string_view::npos ? item : line.find_first_not_of(' ', item);
        if (words != std::string_view::npos && words - item >= 2)
          indent = Columns(line.substr(0, words));
      }
      const std::vector<std::string> lines = WrapLines(line, width, indent);
      for (size_t i = 0; i < lines.size(); ++i) out += (i > 0 ? "\n" : "") + lines[i];
    }
    if (end < text.size()) out += '\n';
  }
  return out;
}

bool ParseLineBreakLine(std::string_view line, char32_t& first, char32_t& last, Break& kind) {
  const size_t semicolon = line.find(';');
  if (line.empty() || line[0] == '#' || semicolon == std::string_view::npos) return false;
  const auto hex = [](std::string_view digits, char32_t& out) {
    out = 0;
    if (digits.empty()) return false;
    for (char c : digits) {
      const int value = c >= '0' && c <= '9'   ? c - '0'
                        : c >= 'A' && c <= 'F' ? c - 'A' + 10
                        : c >= 'a' && c <= 'f' ? c - 'a' + 10
                                               : -1;
      if (value < 0) return false;
      out = out * 16 + static_cast<char32_t>(value);
    }
    return true;
  };
  const std::string_view codes = line.substr(0, semicolon);
  const size_t dots = codes.find("..");
  if (!hex(codes.substr(0, dots), first)) return false;
  if (dots == std::string_view::npos) {
    last = first;
  } else if (!hex(codes.substr(dots + 2), last)) {
    return false;
  }
  std::string_view name = line.substr(semicolon + 1);
  name = name.substr(0, std::min(name.find_first_of(" \t#"), name.size()));
  if (name == "SP") {
    kind = Break::kSpace;
  } else if (name == "ID" || name == "H2" || name == "H3" || name == "JL" || name == "JV" ||
             name == "JT") {
    kind = Break::kIdeographic;
  } else if (name == "NS" || name == "CJ") {
    kind = Break::kNonStarter;
  } else if (name == "CL" || name == "CP" || name == "IS" || name == "EX") {
    kind = Break::kClose;
  } else if (name == "OP") {
    kind = Break::kOpen;
  } else {
    kind = Break::kOther;
  }
  return true;
}

const char* BreakName(Break kind) {
  switch (kind) {
    case Break::kOther:
      break;
    case Break::kSpace:
      return "kSpace";
    case Break::kIdeographic:
      return "kIdeographic";
    case Break::kNonStarter:
      return "kNonStarter";
    case Break::kClose:
      return "kClose";
    case Break::kOpen:
      return "kOpen";
  }
  return "kOther";
}

}  // namespace messages
