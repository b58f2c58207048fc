#include "extract/disk_order.h"

#include <algorithm>
#include <climits>
#include <iterator>
#include <numeric>

#include "platform/fold.h"

namespace extract {
namespace {

using platform::FoldedName;

bool IsDigit(char32_t ch) { return ch >= U'0' && ch <= U'9'; }
bool IsLetter(char32_t ch) { return ch >= U'a' && ch <= U'z'; }

// The value of a kanji numeral from 1 to 10 (一 to 十, and 壱 弐 参 肆 伍,
// 壹 貳 參 as deeds write them); 0 for any other character.
int32_t KanjiDigit(char32_t ch) {
  constexpr char32_t kCommon[] = {U'\u4E00', U'\u4E8C', U'\u4E09', U'\u56DB', U'\u4E94',
                                  U'\u516D', U'\u4E03', U'\u516B', U'\u4E5D', U'\u5341'};
  constexpr char32_t kFormal[] = {U'\u58F1', U'\u5F10', U'\u53C2', U'\u8086', U'\u4F0D'};
  constexpr char32_t kOld[] = {U'\u58F9', U'\u8CB3', U'\u53C3'};
  for (size_t i = 0; i < std::size(kCommon); ++i) {
    if (ch == kCommon[i]) return static_cast<int32_t>(i) + 1;
  }
  for (size_t i = 0; i < std::size(kFormal); ++i) {
    if (ch == kFormal[i]) return static_cast<int32_t>(i) + 1;
  }
  for (size_t i = 0; i < std::size(kOld); ++i) {
    if (ch == kOld[i]) return static_cast<int32_t>(i) + 1;
  }
  return 0;
}

// The number of the digits at `at` (at most two of them), or of one kanji
// numeral there; 0 where there are none or more.
int32_t NumberAt(std::u32string_view text, size_t at) {
  if (at < text.size() && KanjiDigit(text[at]) > 0) {
    const bool alone = at + 1 == text.size() || KanjiDigit(text[at + 1]) == 0;
    return alone ? KanjiDigit(text[at]) : 0;
  }
  size_t i = at;
  int32_t value = 0;
  while (i < text.size() && IsDigit(text[i]) && i - at < 3) {
    value = value * 10 + static_cast<int32_t>(text[i++] - U'0');
  }
  if (i == at || i - at > 2 || (i < text.size() && IsDigit(text[i]))) return 0;
  return value;
}

// A Roman numeral of I to X standing alone at `at` ("II", or the one
// character "Ⅱ"); 0 where there is none.
int32_t RomanAt(std::u32string_view text, size_t at) {
  if (at < text.size() && text[at] >= 0x2160 && text[at] <= 0x2169) {
    return static_cast<int32_t>(text[at] - 0x2160) + 1;
  }
  size_t end = at;
  while (end < text.size() && IsLetter(text[end])) ++end;
  static constexpr std::u32string_view kRoman[] = {U"i",  U"ii",  U"iii",  U"iv", U"v",
                                                   U"vi", U"vii", U"viii", U"ix", U"x"};
  const std::u32string_view word(text.data() + at, end - at);
  for (size_t i = 0; i < std::size(kRoman); ++i) {
    if (word == kRoman[i]) return static_cast<int32_t>(i) + 1;
  }
  return 0;
}

// What follows a word that names a disk ("DISK", "ディスク", "Vol"):
// separators, then a number, a Roman numeral ("II") or a letter that
// stands alone ("B" = 2).
int32_t NumberAfter(std::u32string_view text, size_t at) {
  while (at < text.size() && (text[at] == U' ' || text[at] == U'-' || text[at] == U'_' ||
                              text[at] == U'#' || text[at] == U'.' || text[at] == U':')) {
    ++at;
  }
  if (const int32_t number = NumberAt(text, at); number > 0) return number;
  if (const int32_t roman = RomanAt(text, at); roman > 0) return roman;
  if (at < text.size() && IsLetter(text[at]) &&
      (at + 1 == text.size() || !IsLetter(text[at + 1]))) {
    return static_cast<int32_t>(text[at] - U'a') + 1;
  }
  return 0;
}

// Each place `word` stands in `text`.
template <typename Each>
int32_t EachPlace(std::u32string_view text, std::u32string_view word, Each each) {
  for (size_t at = text.find(word); at != std::u32string_view::npos; at = text.find(word, at + 1)) {
    if (const int32_t number = each(at); number > 0) return number;
  }
  return 0;
}

// The digits just before `at`, as a number; 0 for none.
int32_t NumberBefore(std::u32string_view text, size_t at) {
  size_t first = at;
  while (first > 0 && IsDigit(text[first - 1])) --first;
  return first < at ? NumberAt(text, first) : 0;
}

// DiskNumberIn of a name already folded.
int32_t NumberInFolded(std::u32string_view text) {
  // A word that names a disk, or a volume of a set, then its number.
  constexpr std::u32string_view kWords[] = {
      U"disk", U"disc", U"\u30C7\u30A3\u30B9\u30AF", U"volume", U"vol", U"part", U"#"};
  for (const std::u32string_view word : kWords) {
    const int32_t number =
        EachPlace(text, word, [&](size_t at) { return NumberAfter(text, at + word.size()); });
    if (number > 0) return number;
  }
  // "その2" ("part 2"), "第2" ("the second").
  for (const std::u32string_view word :
       {std::u32string_view(U"\u305D\u306E"), std::u32string_view(U"\u7B2C")}) {
    const int32_t number =
        EachPlace(text, word, [&](size_t at) { return NumberAt(text, at + word.size()); });
    if (number > 0) return number;
  }
  // "2/4" and "2 of 4": the second of four.
  for (const std::u32string_view word : {std::u32string_view(U"/"), std::u32string_view(U" of ")}) {
    const int32_t number = EachPlace(text, word, [&](size_t at) {
      const int32_t place = NumberBefore(text, at);
      const int32_t of = NumberAt(text, at + word.size());
      return place > 0 && of >= place ? place : 0;
    });
    if (number > 0) return number;
  }
  // "(2)".
  return EachPlace(text, U"(", [&](size_t at) {
    const int32_t number = NumberAt(text, at + 1);
    const size_t end = at + 1 + (number >= 10 ? 2 : 1);
    return number > 0 && end < text.size() && text[end] == U')' ? number : 0;
  });
}

}  // namespace

int32_t DiskNumberIn(std::string_view name) { return NumberInFolded(FoldedName(name)); }

namespace {

// A name cut into the pieces a series varies: a run of digits, a run of
// letters, or one other character.
std::vector<std::u32string_view> Pieces(std::u32string_view text) {
  std::vector<std::u32string_view> pieces;
  pieces.reserve(text.size());
  for (size_t at = 0; at < text.size();) {
    size_t end = at + 1;
    if (IsDigit(text[at])) {
      while (end < text.size() && IsDigit(text[end])) ++end;
    } else if (IsLetter(text[at])) {
      while (end < text.size() && IsLetter(text[end])) ++end;
    }
    pieces.emplace_back(text.substr(at, end - at));
    at = end;
  }
  return pieces;
}

// The place that a piece of a series gives, by `letters` or by number.
int32_t PlaceOfPiece(std::u32string_view piece, bool letters) {
  if (letters)
    return piece.size() == 1 && IsLetter(piece[0]) ? static_cast<int32_t>(piece[0] - U'a') + 1 : 0;
  return NumberAt(piece, 0);
}

}  // namespace

std::vector<int32_t> SeriesNumbers(const std::vector<std::string>& names) {
  std::vector<std::u32string> folded;
  folded.reserve(names.size());
  for (const std::string& name : names) folded.push_back(FoldedName(name));
  std::vector<int32_t> numbers;
  numbers.reserve(names.size());
  for (const std::u32string& name : folded) numbers.push_back(NumberInFolded(name));
  if (names.size() < 2) return numbers;
  std::vector<std::vector<std::u32string_view>> pieces;
  pieces.reserve(names.size());
  for (const std::u32string& name : folded) pieces.push_back(Pieces(name));
  // The one piece in which the names differ.
  size_t varies = SIZE_MAX;
  for (size_t i = 0; i < pieces[0].size(); ++i) {
    for (const std::vector<std::u32string_view>& other : pieces) {
      if (other.size() != pieces[0].size()) return numbers;
      if (other[i] == pieces[0][i]) continue;
      if (varies != SIZE_MAX && varies != i) return numbers;
      varies = i;
    }
  }
  if (varies == SIZE_MAX) return numbers;
  for (const bool letters : {false, true}) {
    std::vector<int32_t> places;
    for (const std::vector<std::u32string_view>& name : pieces) {
      places.push_back(PlaceOfPiece(name[varies], letters));
    }
    if (std::find(places.begin(), places.end(), 0) != places.end()) continue;
    for (size_t i = 0; i < numbers.size(); ++i) {
      if (numbers[i] == 0) numbers[i] = places[i];
    }
    break;
  }
  return numbers;
}

namespace {

using Numbering = std::vector<std::vector<int32_t>>;  // each file's disks' numbers
using Order = std::vector<int32_t>;                   // files, as indices into the order taken

enum class Mode : uint8_t { kNone, kBefore, kPlaces };

size_t DisksIn(const Numbering& numbering) {
  size_t disks = 0;
  for (const std::vector<int32_t>& file : numbering) disks += file.size();
  return disks;
}

// What a numbering tells: nothing, which disk comes before which, or each
// disk's place (OrderEvidence).
Mode ModeOf(const Numbering& numbering) {
  const size_t disks = DisksIn(numbering);
  std::vector<int32_t> given;
  for (const std::vector<int32_t>& file : numbering) {
    for (const int32_t number : file) {
      if (number > 0) given.push_back(number);
    }
  }
  std::sort(given.begin(), given.end());
  if (given.empty() || std::adjacent_find(given.begin(), given.end()) != given.end()) {
    return Mode::kNone;
  }
  if (given.back() > static_cast<int32_t>(disks)) return Mode::kBefore;
  if (given.size() == disks) return Mode::kPlaces;
  if (given.size() + 1 == disks) {
    // The one place left, which is not the last.
    int32_t left = 1;
    while (left - 1 < static_cast<int32_t>(given.size()) &&
           given[static_cast<size_t>(left - 1)] == left)
      ++left;
    if (left < static_cast<int32_t>(disks)) return Mode::kPlaces;
  }
  return Mode::kBefore;
}

// The numbers of the disks in `order`, one after another.
std::vector<int32_t> InSequence(const Numbering& numbering, const Order& order) {
  std::vector<int32_t> sequence;
  for (const int32_t file : order) {
    const std::vector<int32_t>& numbers = numbering[static_cast<size_t>(file)];
    sequence.insert(sequence.end(), numbers.begin(), numbers.end());
  }
  return sequence;
}

bool Fits(const Numbering& numbering, Mode mode, const Order& order) {
  const std::vector<int32_t> sequence = InSequence(numbering, order);
  int32_t last = 0;
  for (size_t place = 0; place < sequence.size(); ++place) {
    const int32_t number = sequence[place];
    if (number == 0) continue;
    if (mode == Mode::kPlaces && number != static_cast<int32_t>(place) + 1) return false;
    if (mode == Mode::kBefore && number <= last) return false;
    last = number;
  }
  return true;
}

bool Numbered(const std::vector<int32_t>& file) {
  return std::any_of(file.begin(), file.end(), [](int32_t number) { return number > 0; });
}

// The order that a numbering of places gives: each numbered file at its
// place, the others in the places left, in the order taken. Empty where
// the numbers do not fit together.
Order ByPlaces(const Numbering& numbering) {
  const auto disks = static_cast<int32_t>(DisksIn(numbering));
  std::vector<int32_t> startingAt(static_cast<size_t>(disks), -1);
  Order others;
  for (size_t file = 0; file < numbering.size(); ++file) {
    const std::vector<int32_t>& numbers = numbering[file];
    int32_t start = INT32_MIN;
    for (size_t k = 0; k < numbers.size(); ++k) {
      if (numbers[k] == 0) continue;
      const int32_t own = numbers[k] - 1 - static_cast<int32_t>(k);
      if (start != INT32_MIN && own != start) return {};
      start = own;
    }
    if (start == INT32_MIN) {
      others.push_back(static_cast<int32_t>(file));
      continue;
    }
    if (start < 0 || start >= disks || startingAt[static_cast<size_t>(start)] >= 0) return {};
    startingAt[static_cast<size_t>(start)] = static_cast<int32_t>(file);
  }
  Order order;
  size_t next = 0;
  for (int32_t place = 0; place < disks;) {
    int32_t file = startingAt[static_cast<size_t>(place)];
    if (file < 0) {
      if (next == others.size()) return {};
      file = others[next++];
    }
    order.push_back(file);
    place += static_cast<int32_t>(numbering[static_cast<size_t>(file)].size());
  }
  if (order.size() != numbering.size()) return {};
  return order;
}

// The order that a numbering of which comes before which gives: the
// numbered files sorted among the places they hold, the others left where
// they are.
Order ByBefore(const Numbering& numbering) {
  Order order(numbering.size());
  std::iota(order.begin(), order.end(), 0);
  Order numbered;
  for (const int32_t file : order) {
    if (Numbered(numbering[static_cast<size_t>(file)])) numbered.push_back(file);
  }
  const auto lowest = [&numbering](int32_t file) {
    int32_t low = INT32_MAX;
    for (const int32_t number : numbering[static_cast<size_t>(file)]) {
      if (number > 0) low = std::min(low, number);
    }
    return low;
  };
  Order sorted = numbered;
  std::stable_sort(sorted.begin(), sorted.end(),
                   [&lowest](int32_t a, int32_t b) { return lowest(a) < lowest(b); });
  for (size_t i = 0; i < numbered.size(); ++i) {
    order[static_cast<size_t>(numbered[i])] = sorted[i];
  }
  return order;
}

}  // namespace

OrderEvidence WeighOrder(const std::vector<Numbering>& numberings) {
  if (numberings.empty()) return {};
  Order taken(numberings[0].size());
  std::iota(taken.begin(), taken.end(), 0);
  std::vector<Mode> modes;
  for (const Numbering& numbering : numberings) modes.push_back(ModeOf(numbering));
  const auto fitsAll = [&](const Order& order) {
    for (size_t i = 0; i < numberings.size(); ++i) {
      if (modes[i] != Mode::kNone && !Fits(numberings[i], modes[i], order)) return false;
    }
    return true;
  };
  if (fitsAll(taken)) return {};
  // The order of each numbering that fits them all, the first certain one
  // first.
  OrderEvidence found{
      .verdict = OrderEvidence::Verdict::kConflicting, .order = {}, .certain = false};
  for (size_t i = 0; i < numberings.size(); ++i) {
    if (modes[i] == Mode::kNone) continue;
    const Numbering& numbering = numberings[i];
    const Order order = modes[i] == Mode::kPlaces ? ByPlaces(numbering) : ByBefore(numbering);
    if (order.empty() || !fitsAll(order)) continue;
    const bool certain =
        modes[i] == Mode::kPlaces || std::all_of(numbering.begin(), numbering.end(), Numbered);
    if (found.verdict == OrderEvidence::Verdict::kContradicts && (found.certain || !certain)) {
      continue;
    }
    found = {OrderEvidence::Verdict::kContradicts, order, certain};
  }
  return found;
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

std::vector<int32_t> OrderTyped(std::string_view line, int32_t count) {
  const std::u32string text = FoldedName(line);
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
