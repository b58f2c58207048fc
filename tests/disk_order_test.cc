// What a disk's own name says of its place in a set, whether the numbers
// of a set's disks contradict the order they are in, and an order typed.
#include "extract/disk_order.h"

#include <gtest/gtest.h>

#include <string>
#include <vector>

namespace extract {
namespace {

TEST(DiskNumberIn, TheNamesOfSetsOfDisks) {
  struct Case {
    const char* name;  // UTF-8
    int32_t number;
  };
  const Case cases[] = {
      {"DISK1", 1},
      {"Disk 2", 2},
      {"GAME DISK-3", 3},
      {"disk_4", 4},
      {"DISK #12", 12},
      {"Disk A", 1},
      {"DISK B", 2},
      {"DISK II", 2},
      {"DISK \u2162", 3},                       // the one character Ⅲ
      {"\uFF24\uFF29\uFF33\uFF2B\uFF12", 2},    // ＤＩＳＫ２, full width
      {"\u30C7\u30A3\u30B9\u30AF\uFF11", 1},    // ディスク１
      {"\u30B2\u30FC\u30E0 \u305D\u306E3", 3},  // ゲーム その3
      {"2/4", 2},
      {"GAME 3/3", 3},
      {"2 of 4", 2},
      {"Vol.3", 3},
      {"VOLUME 2", 2},
      {"Part 2", 2},
      {"#3", 3},
      {"game (2)", 2},
      {"\uFF83\uFF9E\uFF68\uFF7D\uFF78 1", 1},      // ﾃﾞｨｽｸ 1, half width
      {"\uFF83\uFF9E\uFF68\uFF7D\uFF78\uFF22", 2},  // ﾃﾞｨｽｸＢ
      {"\u30C7\u30A3\u30B9\u30AF\u4E09", 3},        // ディスク三
      {"\u305D\u306E\u5F10", 2},                    // その弐
      {"\u7B2C4\u5DFB", 4},                         // 第4巻
      {"Disk\u3000\uFF21", 1},                      // Disk　Ａ
      // No number, or none that is a disk's place.
      {"SYSTEM", 0},
      {"DATA DISK", 0},
      {"DISKETTE", 0},
      {"DISK BASIC", 0},
      {"DISK 123", 0},
      {"1989/12", 0},
      {"5/4", 0},
      {"3 of 2", 0},
      {"(12345)", 0},
      {"\u5341\u4E00", 0},  // 十一: more than one numeral
      {"", 0},
      {"\xFF\xFE", 0},  // bytes that are no UTF-8
  };
  for (const Case& c : cases) EXPECT_EQ(DiskNumberIn(c.name), c.number) << c.name;
}

// One numbering's numbers, and what each says of the order taken.
TEST(WeighOrder, ANumberingContradictsTheOrderTakenOrNot) {
  using Numbering = std::vector<std::vector<int32_t>>;
  using Verdict = OrderEvidence::Verdict;
  struct Case {
    const char* what;
    Numbering numbers;  // each file's disks, in the order taken
    Verdict verdict;
    std::vector<int32_t> order = {};  // kContradicts: the numbers' order
    bool certain = false;
  };
  const Case cases[] = {
      {"in order", {{1}, {2}, {3}, {4}}, Verdict::kAgrees},
      {"no numbers", {{0}, {0}, {0}, {0}}, Verdict::kAgrees},
      {"one number alone says nothing of places", {{0}, {3}, {0}, {0}}, Verdict::kAgrees},
      {"numbered and not, in order", {{1}, {0}, {3}, {0}}, Verdict::kAgrees},
      {"two disks of one number, as a backup copy, say nothing",
       {{1, 1}, {2}, {3}},
       Verdict::kAgrees},
      {"one file of two disks, in order", {{1, 2}, {3}, {4}}, Verdict::kAgrees},
      {"two swapped", {{2}, {1}, {3}, {4}}, Verdict::kContradicts, {1, 0, 2, 3}, true},
      {"reversed", {{4}, {3}, {2}, {1}}, Verdict::kContradicts, {3, 2, 1, 0}, true},
      {"letters as numbers, B before A", {{2}, {1}}, Verdict::kContradicts, {1, 0}, true},
      {"a file of two disks after a later one", {{3}, {1, 2}}, Verdict::kContradicts, {1, 0}, true},
      // The one disk without a number goes into the one place left.
      {"an unnumbered disk last, where the place left is the third",
       {{2}, {0}, {1}, {4}},
       Verdict::kContradicts,
       {2, 0, 1, 3},
       true},
      {"an unnumbered disk in the place left", {{1}, {2}, {0}, {4}}, Verdict::kAgrees},
      {"an unnumbered disk out of the place left",
       {{1}, {2}, {4}, {0}},
       Verdict::kContradicts,
       {0, 1, 3, 2},
       true},
      {"the place left first", {{2}, {3}, {4}, {0}}, Verdict::kContradicts, {3, 0, 1, 2}, true},
      // Numbered from after a disk without one (SYSTEM, SCENARIO 1...): the
      // place left could be the first as well as the last.
      {"numbers 1 to 3 after an unnumbered disk", {{0}, {1}, {2}, {3}}, Verdict::kAgrees},
      {"numbers 1 to 3 before an unnumbered disk", {{1}, {2}, {3}, {0}}, Verdict::kAgrees},
      {"numbers 1 to 3 out of order, one unnumbered",
       {{0}, {2}, {1}, {3}},
       Verdict::kContradicts,
       {0, 2, 1, 3},
       false},
      // Numbers past the set say only which comes first.
      {"1, 10, 2, 3", {{1}, {10}, {2}, {3}}, Verdict::kContradicts, {0, 2, 3, 1}, true},
      {"two unnumbered: their places are not certain",
       {{2}, {0}, {1}, {0}},
       Verdict::kContradicts,
       {2, 1, 0, 3},
       false},
  };
  for (const Case& c : cases) {
    const OrderEvidence got = WeighOrder({c.numbers});
    EXPECT_EQ(got.verdict, c.verdict) << c.what;
    EXPECT_EQ(got.order, c.order) << c.what;
    EXPECT_EQ(got.certain, c.certain) << c.what;
  }
}

// The disks' names and the files' names, weighed together.
TEST(WeighOrder, TwoNumberingsDecideTogether) {
  using Verdict = OrderEvidence::Verdict;
  // Both say the same other order.
  OrderEvidence got = WeighOrder({{{2}, {1}, {3}, {4}}, {{2}, {1}, {3}, {4}}});
  EXPECT_EQ(got.verdict, Verdict::kContradicts);
  EXPECT_EQ(got.order, (std::vector<int32_t>{1, 0, 2, 3}));
  // The files' names agree with the order taken, the disks' names do not:
  // no order fits both.
  got = WeighOrder({{{2}, {1}, {3}, {4}}, {{1}, {2}, {3}, {4}}});
  EXPECT_EQ(got.verdict, Verdict::kConflicting);
  EXPECT_TRUE(got.order.empty());
  // One tells nothing: the other decides.
  got = WeighOrder({{{0}, {0}, {0}, {0}}, {{2}, {1}, {3}, {4}}});
  EXPECT_EQ(got.verdict, Verdict::kContradicts);
  EXPECT_EQ(got.order, (std::vector<int32_t>{1, 0, 2, 3}));
  // The disks' names number three, the files' names place the fourth.
  got = WeighOrder({{{2}, {0}, {1}, {4}}, {{0}, {3}, {0}, {0}}});
  EXPECT_EQ(got.verdict, Verdict::kContradicts);
  EXPECT_EQ(got.order, (std::vector<int32_t>{2, 0, 1, 3}));
  EXPECT_TRUE(got.certain);
}

TEST(SeriesNumbers, ANameOwnNumberOrThePlaceTheNamesDifferIn) {
  struct Case {
    std::vector<std::string> names;
    std::vector<int32_t> numbers;
  };
  const Case cases[] = {
      {{"a", "b", "c", "d"}, {1, 2, 3, 4}},
      {{"d", "b"}, {4, 2}},
      {{"game1", "game2", "game10"}, {1, 2, 10}},
      {{"ys2_a", "ys2_b"}, {1, 2}},
      {{"\u30B2\u30FC\u30E0\uFF11", "\u30B2\u30FC\u30E02"}, {1, 2}},  // ゲーム１, ゲーム2
      {{"\u4F5C\u54C1\u4E00", "\u4F5C\u54C1\u4E8C"}, {1, 2}},         // 作品一, 作品二
      {{"DISK 2", "USER", "DISK 1"}, {2, 0, 1}},                      // own numbers; no series
      {{"SYSTEM", "DRIVER", "PROGRAM", "DATA"}, {0, 0, 0, 0}},
      {{"game1", "other2"}, {0, 0}},  // they differ in two places
      {{"game", "game"}, {0, 0}},     // in none
      {{"gameA", "game1"}, {0, 0}},   // a letter and a number
      {{"disk1", "disk1"}, {1, 1}},   // the same name twice keeps its number
      {{"game"}, {0}},
  };
  for (const Case& c : cases) {
    EXPECT_EQ(SeriesNumbers(c.names), c.numbers) << ::testing::PrintToString(c.names);
  }
}

TEST(MissingNumbers, OnlyWhereEveryDiskGivenHasItsOwnNumber) {
  struct Case {
    const char* what;
    std::vector<int32_t> numbers;
    std::vector<int32_t> missing;
  };
  const Case cases[] = {
      {"disk 3 of 4 not given", {1, 2, 4}, {3}},  {"disks 2 to 4 given", {2, 3, 4}, {1}},
      {"disk 2 alone", {2}, {1, 3, 4}},           {"every disk", {1, 2, 3, 4}, {}},
      {"a disk without a number", {1, 0, 4}, {}}, {"two of one number", {1, 1, 4}, {}},
      {"a number past the set", {1, 2, 5}, {}},   {"nothing given", {}, {1, 2, 3, 4}},
  };
  for (const Case& c : cases) EXPECT_EQ(MissingNumbers(c.numbers, 4), c.missing) << c.what;
}

TEST(OrderTyped, EachNumberOnce) {
  struct Case {
    const char* line;
    int32_t count;
    std::vector<int32_t> order;  // empty: no order
  };
  const Case cases[] = {
      {"2 1 3 4", 4, {1, 0, 2, 3}},
      {" 4,3, 2 ,1 ", 4, {3, 2, 1, 0}},
      {"\uFF12\u3001\uFF11\u3000\uFF13", 3, {1, 0, 2}},  // ２、１　３
      {"1 2", 2, {0, 1}},
      {"2 1 3", 4, {}},      // one missing
      {"2 1 3 4 5", 4, {}},  // one too many
      {"2 2 3 4", 4, {}},    // one twice
      {"0 1 2 3", 4, {}},
      {"2 1 3 x", 4, {}},
      {"21 3 4", 4, {}},
      {"", 4, {}},
  };
  for (const Case& c : cases) EXPECT_EQ(OrderTyped(c.line, c.count), c.order) << c.line;
}

TEST(ExampleOrder, TheFirstTwoSwapped) {
  EXPECT_EQ(ExampleOrder(4), "2 1 3 4");
  EXPECT_EQ(ExampleOrder(2), "2 1");
}

}  // namespace
}  // namespace extract
