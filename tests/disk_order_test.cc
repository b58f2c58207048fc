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
      // No number, or none that is a disk's place.
      {"SYSTEM", 0},
      {"DATA DISK", 0},
      {"DISKETTE", 0},
      {"DISK BASIC", 0},
      {"DISK 123", 0},
      {"1989/12", 0},
      {"5/4", 0},
      {"", 0},
      {"\xFF\xFE", 0},  // bytes that are no UTF-8
  };
  for (const Case& c : cases) EXPECT_EQ(DiskNumberIn(c.name), c.number) << c.name;
}

TEST(OrderOfNumbers, SaysAnotherOrderOnlyWhereTheNumbersContradictThis) {
  using Numbers = std::vector<std::vector<int32_t>>;
  struct Case {
    const char* what;
    Numbers numbers;
    std::vector<int32_t> order;  // empty: they agree
  };
  const Case cases[] = {
      {"in order", {{1}, {2}, {3}, {4}}, {}},
      {"no numbers", {{0}, {0}, {0}, {0}}, {}},
      {"one number", {{0}, {3}, {0}, {0}}, {}},
      {"numbered and not, in order", {{1}, {0}, {3}, {0}}, {}},
      {"two disks of one number, as a backup copy", {{1, 1}, {2}, {3}}, {}},
      {"one file of two disks, in order", {{1, 2}, {3}, {4}}, {}},
      {"two swapped", {{2}, {1}, {3}, {4}}, {1, 0, 2, 3}},
      {"reversed", {{4}, {3}, {2}, {1}}, {3, 2, 1, 0}},
      {"a file without a number stays after the numbered ones", {{2}, {0}, {1}}, {2, 0, 1}},
      {"a file of two disks after a later one", {{3}, {1, 2}}, {1, 0}},
  };
  for (const Case& c : cases) EXPECT_EQ(OrderOfNumbers(c.numbers), c.order) << c.what;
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
