#include "extract/disk_order.h"

#include <algorithm>
#include <climits>
#include <iterator>
#include <numeric>

namespace extract {
namespace {

// The characters of UTF-8 text, with the full-width forms of ASCII (as
// Japanese names often write "ＤＩＳＫ２") and the ideographic space as
// ASCII, and letters upper case. A byte that starts no character stands
// for itself.
std::u32string Folded(std::string_view text) {
  std::u32string out;
  for (size_t i = 0; i < text.size();) {
    const auto lead = static_cast<unsigned char>(text[i]);
    const size_t length = lead < 0x80    ? 1
                          : lead >= 0xF0 ? 4
                          : lead >= 0xE0 ? 3
                          : lead >= 0xC0 ? 2
                                         : 1;
    char32_t ch = length == 1 ? lead : static_cast<char32_t>(lead & (0x3F >> (length - 1)));
    bool valid = i + length <= text.size();
    for (size_t k = 1; valid && k < length; ++k) {
      const auto next = static_cast<unsigned char>(text[i + k]);
      valid = (next & 0xC0) == 0x80;
      ch = (ch << 6) | static_cast<char32_t>(next & 0x3F);
    }
    if (!valid) {
      ch = lead;
      i += 1;
    } else {
      i += length;
    }
    if (ch >= 0xFF01 && ch <= 0xFF5E) ch -= 0xFEE0;  // full-width ASCII
    if (ch == 0x3000) ch = U' ';                     // the ideographic space
    if (ch >= U'a' && ch <= U'z') ch -= U'a' - U'A';
    out.push_back(ch);
  }
  return out;
}

bool IsDigit(char32_t ch) { return ch >= U'0' && ch <= U'9'; }
bool IsLetter(char32_t ch) { return ch >= U'A' && ch <= U'Z'; }

// The number of the digits at `at` (at most two of them), 0 where there
// are none or more.
int32_t NumberAt(const std::u32string& text, size_t at, size_t* end = nullptr) {
  size_t i = at;
  int32_t value = 0;
  while (i < text.size() && IsDigit(text[i]) && i - at < 3) {
    value = value * 10 + static_cast<int32_t>(text[i++] - U'0');
  }
  if (end != nullptr) *end = i;
  if (i == at || i - at > 2 || (i < text.size() && IsDigit(text[i]))) return 0;
  return value;
}

// A Roman numeral of I to X standing alone at `at` ("II", or the one
// character "Ⅱ"); 0 where there is none.
int32_t RomanAt(const std::u32string& text, size_t at) {
  if (at < text.size() && text[at] >= 0x2160 && text[at] <= 0x2169) {
    return static_cast<int32_t>(text[at] - 0x2160) + 1;
  }
  size_t end = at;
  while (end < text.size() && IsLetter(text[end])) ++end;
  static constexpr std::u32string_view kRoman[] = {U"I",  U"II",  U"III",  U"IV", U"V",
                                                   U"VI", U"VII", U"VIII", U"IX", U"X"};
  const std::u32string_view word(text.data() + at, end - at);
  for (size_t i = 0; i < std::size(kRoman); ++i) {
    if (word == kRoman[i]) return static_cast<int32_t>(i) + 1;
  }
  return 0;
}

// What follows a word that names a disk ("DISK", "ディスク"): separators,
// then a number, a Roman numeral ("II") or a letter that stands alone ("B"
// = 2).
int32_t NumberAfter(const std::u32string& text, size_t at) {
  while (at < text.size() && (text[at] == U' ' || text[at] == U'-' || text[at] == U'_' ||
                              text[at] == U'#' || text[at] == U'.' || text[at] == U':')) {
    ++at;
  }
  if (at < text.size() && IsDigit(text[at])) return NumberAt(text, at);
  if (const int32_t roman = RomanAt(text, at); roman > 0) return roman;
  if (at < text.size() && IsLetter(text[at]) &&
      (at + 1 == text.size() || !IsLetter(text[at + 1]))) {
    return static_cast<int32_t>(text[at] - U'A') + 1;
  }
  return 0;
}

}  // namespace

int32_t DiskNumberIn(std::string_view name) {
  const std::u32string text = Folded(name);
  // "DISK", and "ディスク" as Japanese names write it.
  for (const std::u32string_view word :
       {std::u32string_view(U"DISK"), std::u32string_view(U"\u30C7\u30A3\u30B9\u30AF")}) {
    for (size_t at = text.find(word); at != std::u32string::npos; at = text.find(word, at + 1)) {
      if (const int32_t number = NumberAfter(text, at + word.size()); number > 0) return number;
    }
  }
  // "その2" ("part 2").
  constexpr std::u32string_view kPart = U"\u305D\u306E";
  for (size_t at = text.find(kPart); at != std::u32string::npos; at = text.find(kPart, at + 1)) {
    if (const int32_t number = NumberAt(text, at + 2); number > 0) return number;
  }
  // "2/4": the second of four.
  for (size_t at = text.find(U'/'); at != std::u32string::npos; at = text.find(U'/', at + 1)) {
    size_t first = at;
    while (first > 0 && IsDigit(text[first - 1])) --first;
    const int32_t number = first < at ? NumberAt(text, first) : 0;
    const int32_t of = NumberAt(text, at + 1);
    if (number > 0 && of >= number) return number;
  }
  return 0;
}

std::vector<int32_t> MissingNumbers(const std::vector<int32_t>& numbers, int32_t setSize) {
  std::vector<bool> given(static_cast<size_t>(std::max(setSize, 0)) + 1, false);
  for (const int32_t number : numbers) {
    if (number < 1 || number > setSize || given[static_cast<size_t>(number)]) return {};
    given[static_cast<size_t>(number)] = true;
  }
  std::vector<int32_t> missing;
  for (int32_t number = 1; number <= setSize; ++number) {
    if (!given[static_cast<size_t>(number)]) missing.push_back(number);
  }
  return missing;
}

std::vector<int32_t> OrderOfNumbers(const std::vector<std::vector<int32_t>>& numbers) {
  // The highest number of the files so far: a disk of a later file with a
  // lower one comes before it.
  int32_t highest = 0;
  bool agree = true;
  for (const std::vector<int32_t>& file : numbers) {
    int32_t own = 0;
    for (const int32_t number : file) {
      if (number <= 0) continue;
      if (number < highest) agree = false;
      own = std::max(own, number);
    }
    highest = std::max(highest, own);
  }
  if (agree) return {};
  const auto key = [&numbers](int32_t file) {
    int32_t lowest = INT32_MAX;
    for (const int32_t number : numbers[static_cast<size_t>(file)]) {
      if (number > 0) lowest = std::min(lowest, number);
    }
    return lowest;
  };
  std::vector<int32_t> order(numbers.size());
  std::iota(order.begin(), order.end(), 0);
  std::stable_sort(order.begin(), order.end(),
                   [&key](int32_t a, int32_t b) { return key(a) < key(b); });
  return order;
}

std::vector<int32_t> OrderTyped(std::string_view line, int32_t count) {
  const std::u32string text = Folded(line);
  std::vector<int32_t> order;
  std::vector<bool> seen(static_cast<size_t>(std::max(count, 0)), false);
  for (size_t at = 0; at < text.size();) {
    const char32_t ch = text[at];
    if (ch == U' ' || ch == U'\t' || ch == U',' || ch == U'\u3001' || ch == U'\r' || ch == U'\n') {
      ++at;
      continue;
    }
    size_t end = at;
    while (end < text.size() && IsDigit(text[end])) ++end;
    if (end == at || end - at > 2) return {};
    int32_t number = 0;
    for (size_t i = at; i < end; ++i) number = number * 10 + static_cast<int32_t>(text[i] - U'0');
    if (number < 1 || number > count || seen[static_cast<size_t>(number - 1)]) return {};
    seen[static_cast<size_t>(number - 1)] = true;
    order.push_back(number - 1);
    at = end;
  }
  if (static_cast<int32_t>(order.size()) != count) return {};
  return order;
}

std::string ExampleOrder(int32_t count) {
  std::string text;
  for (int32_t i = 1; i <= count; ++i) {
    const int32_t shown = count >= 2 && i <= 2 ? 3 - i : i;
    if (i > 1) text += ' ';
    text += std::to_string(shown);
  }
  return text;
}

}  // namespace extract
